#include "desktop/x11/x11selectionreader.h"

#include "desktop/utf8pieces.h"
#include "quoting/utf8.h"

#include <QList>
#include <QStringDecoder>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <xcb/xcb.h>

namespace pelko {

namespace {

enum AtomIndex {
    Clipboard,
    Targets,
    Incr,
    Utf8String,
    TextPlainUtf8,
    TextPlain,
    Text,
    ReadProperty,
    AtomCount
};
constexpr std::array<const char *, AtomCount> AtomNames{
    "CLIPBOARD",           "TARGETS", "INCR", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT",
    "PELKO_CLIPBOARD_READ"};

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// How the transfer of a property ended: the type of its value and the bytes it brought, or the
// problem that stopped it.
struct Transferred
{
    xcb_atom_t type = XCB_ATOM_NONE;
    qint64 size = 0;
    ClipboardProblem problem = ClipboardProblem::None;
};

// Takes a property's value, or a piece of it, as it comes: the type and the bytes; false stops
// the transfer, with the session's problem set.
using Consumer = std::function<bool(xcb_atom_t type, QByteArrayView bytes)>;

// One read, from connecting to the text.
class Session
{
public:
    Session(const QByteArray &displayName, const ReadLimits &limits, int cancelFd)
        : m_limits(limits)
        , m_deadline(limits)
        , m_cancelFd(cancelFd)
    {
        m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &m_screen);
    }
    ~Session()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Hands the text to sink as it comes; None once all of it went there.
    ClipboardProblem read(Utf8TextSink &sink);

private:
    bool setUp();
    xcb_timestamp_t serverTime();
    // The next event, or nullptr with m_problem set when a deadline passed, the owner went
    // away, the read was cancelled or the connection broke.
    XcbPointer<xcb_generic_event_t> nextEvent();
    // Asks the owner for the selection as target and hands what comes to consume.
    Transferred convert(xcb_atom_t target, const Consumer &consume);
    Transferred takeProperty(xcb_atom_t property, const Consumer &consume);
    // The property's value, which is deleted; nullptr with m_problem set when the value would
    // bring more than the size limit allows after taken bytes.
    XcbPointer<xcb_get_property_reply_t> takeValue(xcb_atom_t property, qint64 taken);

    ReadLimits m_limits;
    ReadDeadline m_deadline;
    int m_cancelFd;
    int m_screen = 0;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    ClipboardProblem m_problem = ClipboardProblem::None;
};

bool Session::setUp()
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < m_screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return false;

    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(AtomNames[i])), AtomNames[i]);
    for (std::size_t i = 0; i < AtomCount; ++i) {
        XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
        if (!reply)
            return false;
        m_atoms[i] = reply->atom;
    }

    // A window of no size that is never shown, to receive the text in its properties.
    m_window = xcb_generate_id(m_connection);
    const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, events);
    return !xcb_connection_has_error(m_connection);
}

xcb_timestamp_t Session::serverTime()
{
    // Owners may refuse a request for a time before they took the selection, so the request
    // carries the server's time now, learnt from a change of our own property.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atoms[ReadProperty], XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(m_connection);
    while (XcbPointer<xcb_generic_event_t> event = nextEvent()) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (change->window == m_window && change->atom == m_atoms[ReadProperty])
                return change->time;
        }
    }
    return XCB_CURRENT_TIME;
}

XcbPointer<xcb_generic_event_t> Session::nextEvent()
{
    for (;;) {
        if (XcbPointer<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<const xcb_destroy_notify_event_t *>(event.get())->window == m_owner) {
                m_problem = ClipboardProblem::OwnerGone;
                return nullptr;
            }
            return event;
        }
        if (xcb_connection_has_error(m_connection)) {
            m_problem = ClipboardProblem::NoAnswer;
            return nullptr;
        }
        xcb_flush(m_connection);
        switch (m_deadline.wait(xcb_get_file_descriptor(m_connection), m_cancelFd)) {
        case ReadDeadline::Wait::Ready:
            break;
        case ReadDeadline::Wait::Silent:
        case ReadDeadline::Wait::TooLong:
        case ReadDeadline::Wait::Failed:
            m_problem = ClipboardProblem::NoAnswer;
            return nullptr;
        case ReadDeadline::Wait::Cancelled:
            m_problem = ClipboardProblem::Interrupted;
            return nullptr;
        }
    }
}

XcbPointer<xcb_get_property_reply_t> Session::takeValue(xcb_atom_t property, qint64 taken)
{
    // Asked for one byte more than may be taken, in 32-bit units: a longer value shows as
    // bytes left over.
    const qint64 room = std::max<qint64>(m_limits.mostBytes - taken, 0);
    const uint32_t units = uint32_t(std::min<qint64>(room / 4 + 1, std::numeric_limits<uint32_t>::max()));
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr));
    if (!reply) {
        m_problem = ClipboardProblem::NoAnswer;
        return nullptr;
    }
    if (reply->bytes_after > 0 || xcb_get_property_value_length(reply.get()) > room) {
        m_problem = ClipboardProblem::TooLarge;
        return nullptr;
    }
    return reply;
}

namespace {

QByteArrayView valueOf(xcb_get_property_reply_t *reply)
{
    return QByteArrayView(static_cast<const char *>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
}

} // namespace

Transferred Session::takeProperty(xcb_atom_t property, const Consumer &consume)
{
    Transferred result;
    const auto stopped = [&result, this] {
        result.problem = m_problem;
        return result;
    };
    XcbPointer<xcb_get_property_reply_t> reply = takeValue(property, 0);
    if (!reply)
        return stopped();
    if (reply->type != m_atoms[Incr]) {
        result.type = reply->type;
        result.size = valueOf(reply.get()).size();
        if (result.size > 0 && !consume(result.type, valueOf(reply.get())))
            return stopped();
        return result;
    }

    // INCR: the deletion just made asks for the first piece; each piece comes as a new value,
    // which is taken and deleted in turn, until an empty one ends the text. The owner puts the
    // next piece up while this one is consumed.
    const QByteArrayView marker = valueOf(reply.get());
    const qint64 announced = marker.size() >= 4 ? *reinterpret_cast<const uint32_t *>(marker.data()) : 0;
    if (announced > m_limits.mostBytes) {
        result.problem = ClipboardProblem::TooLarge;
        return result;
    }
    reply.reset();
    m_deadline.heard();
    while (XcbPointer<xcb_generic_event_t> event = nextEvent()) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (change->window != m_window || change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        m_deadline.heard();
        reply = takeValue(property, result.size);
        if (!reply)
            return stopped();
        const QByteArrayView piece = valueOf(reply.get());
        if (piece.isEmpty()) {
            if (result.type == XCB_ATOM_NONE)
                result.type = reply->type;
            return result;
        }
        // The type of the first piece is the text's.
        if (result.type == XCB_ATOM_NONE)
            result.type = reply->type;
        result.size += piece.size();
        if (!consume(result.type, piece))
            return stopped();
    }
    return stopped();
}

Transferred Session::convert(xcb_atom_t target, const Consumer &consume)
{
    xcb_convert_selection(m_connection, m_window, m_atoms[Clipboard], target, m_atoms[ReadProperty], m_time);
    xcb_flush(m_connection);
    m_deadline.heard();
    while (XcbPointer<xcb_generic_event_t> event = nextEvent()) {
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
        if (notify->requestor != m_window || notify->selection != m_atoms[Clipboard] ||
            notify->target != target)
            continue;
        m_deadline.heard();
        if (notify->property == XCB_ATOM_NONE)
            return {}; // refused
        return takeProperty(notify->property, consume);
    }
    Transferred failed;
    failed.problem = m_problem;
    return failed;
}

ClipboardProblem Session::read(Utf8TextSink &sink)
{
    if (!setUp())
        return ClipboardProblem::Unavailable;
    m_time = serverTime();
    if (m_problem != ClipboardProblem::None)
        return m_problem;

    XcbPointer<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_atoms[Clipboard]), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return ClipboardProblem::NoText;
    // Its destruction tells that the owner has ended (a process that ends loses its windows),
    // instead of a wait for the silence to run out.
    m_owner = owner->owner;
    const uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    XcbPointer<xcb_generic_error_t> error(
        xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_owner,
                                                                             XCB_CW_EVENT_MASK, structure)));
    if (error)
        return ClipboardProblem::OwnerGone;

    const std::array<xcb_atom_t, 5> preferred{m_atoms[Utf8String], m_atoms[TextPlainUtf8], m_atoms[TextPlain],
                                              m_atoms[Text], XCB_ATOM_STRING};
    QByteArray targetBytes;
    const Transferred targets = convert(m_atoms[Targets], [&targetBytes](xcb_atom_t, QByteArrayView bytes) {
        targetBytes.append(bytes);
        return true;
    });
    if (targets.problem != ClipboardProblem::None)
        return targets.problem;
    QList<xcb_atom_t> offered;
    if (targets.type == XCB_ATOM_ATOM || targets.type == m_atoms[Targets]) {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(targetBytes.constData());
        offered = QList<xcb_atom_t>(atoms, atoms + targetBytes.size() / sizeof(xcb_atom_t));
    }
    targetBytes.clear();

    for (const xcb_atom_t wanted : preferred) {
        // An owner that does not list its types is asked for each in turn.
        if (!offered.isEmpty() && !offered.contains(wanted))
            continue;
        Utf8Pieces pieces(sink);
        const auto isText = [this](xcb_atom_t type) {
            return type == XCB_ATOM_STRING || type == m_atoms[Utf8String] || type == m_atoms[TextPlainUtf8] ||
                   type == m_atoms[TextPlain];
        };
        const Consumer consume = [&pieces, &isText, this](xcb_atom_t type, QByteArrayView bytes) {
            ClipboardProblem problem = ClipboardProblem::None;
            // TEXT as COMPOUND_TEXT or another encoding is read to its end, not taken.
            if (type == XCB_ATOM_STRING)
                problem = pieces.takeLatin1(bytes);
            else if (isText(type))
                problem = pieces.take(bytes);
            m_problem = problem;
            return problem == ClipboardProblem::None;
        };
        const Transferred text = convert(wanted, consume);
        if (text.problem != ClipboardProblem::None)
            return text.problem;
        if (!isText(text.type))
            continue; // refused, or in an encoding not taken: the next type
        if (text.size == 0)
            return ClipboardProblem::NoText;
        return pieces.finish();
    }
    return ClipboardProblem::NoText;
}

} // namespace

X11SelectionReader::X11SelectionReader(const QByteArray &displayName, const ReadLimits &limits)
    : m_displayName(displayName)
    , m_limits(limits)
{}

ClipboardProblem X11SelectionReader::readUtf8Pieces(Utf8TextSink &sink, int cancelFd) const
{
    try {
        return Session(m_displayName, m_limits, cancelFd).read(sink);
    } catch (const std::bad_alloc &) {
        return ClipboardProblem::TooLarge;
    }
}

ClipboardText X11SelectionReader::read(int cancelFd) const
{
    const ClipboardUtf8Text read = readUtf8(cancelFd);
    if (read.problem != ClipboardProblem::None)
        return {QString(), read.problem};
    try {
        // Well-formed already; a byte order mark at the start stays a character.
        std::optional<QString> decoded = decode("UTF8_STRING", read.utf8);
        return {decoded ? std::move(*decoded) : QString(), ClipboardProblem::None};
    } catch (const std::bad_alloc &) {
        return {QString(), ClipboardProblem::TooLarge};
    }
}

ClipboardUtf8Text X11SelectionReader::readUtf8(int cancelFd) const
{
    ClipboardUtf8Text result;
    CollectedUtf8Text collected;
    result.problem = readUtf8Pieces(collected, cancelFd);
    if (result.problem == ClipboardProblem::None)
        result.utf8 = std::move(collected.bytes);
    return result;
}

std::optional<QString> X11SelectionReader::decode(const QByteArray &type, const QByteArray &bytes)
{
    if (type == "STRING")
        return QString::fromLatin1(bytes);
    // A byte order mark at the start is text too, as the other program gave it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> X11SelectionReader::textAsUtf8(const QByteArray &type, QByteArray bytes)
{
    if (type == "STRING")
        return QString::fromLatin1(bytes).toUtf8();
    if (indexOfInvalidUtf8(bytes) >= 0)
        return std::nullopt;
    return bytes;
}

} // namespace pelko
