#include "desktop/x11/x11selectionreader.h"

#include "quoting/utf8.h"

#include <QList>
#include <QStringDecoder>
#include <array>
#include <cstdlib>
#include <cstring>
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

// A property's bytes and type, or the problem that stopped its transfer.
struct Transferred
{
    QByteArray bytes;
    xcb_atom_t type = XCB_ATOM_NONE;
    ClipboardProblem problem = ClipboardProblem::None;
};

// The bytes of the text as the owner handed them over, and the type that tells their encoding.
struct SelectionBytes
{
    QByteArray bytes;
    ClipboardProblem problem = ClipboardProblem::None;
    QByteArray typeName; // "UTF8_STRING" or "STRING"
};

SelectionBytes failed(ClipboardProblem problem)
{
    SelectionBytes result;
    result.problem = problem;
    return result;
}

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

    SelectionBytes read();

private:
    bool setUp();
    xcb_timestamp_t serverTime();
    // The next event, or nullptr with m_problem set when a deadline passed, the owner went
    // away, the read was cancelled or the connection broke.
    XcbPointer<xcb_generic_event_t> nextEvent();
    // Asks the owner for the selection as target and takes what it hands over.
    Transferred convert(xcb_atom_t target);
    Transferred takeProperty(xcb_atom_t property);
    // Takes the property's value and deletes it; false with m_problem set beyond the size limit.
    bool takeValue(xcb_atom_t property, QByteArray &into, xcb_atom_t &type, uint8_t &format);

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

bool Session::takeValue(xcb_atom_t property, QByteArray &into, xcb_atom_t &type, uint8_t &format)
{
    // Asked for one byte more than may be taken, in 32-bit units: a longer value shows as
    // bytes left over.
    const qint64 room = std::max<qint64>(m_limits.mostBytes - into.size(), 0);
    const uint32_t units = uint32_t(std::min<qint64>(room / 4 + 1, std::numeric_limits<uint32_t>::max()));
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr));
    if (!reply) {
        m_problem = ClipboardProblem::NoAnswer;
        return false;
    }
    const qint64 length = xcb_get_property_value_length(reply.get());
    if (reply->bytes_after > 0 || length > room) {
        m_problem = ClipboardProblem::TooLarge;
        return false;
    }
    type = reply->type;
    format = reply->format;
    into.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    return true;
}

Transferred Session::takeProperty(xcb_atom_t property)
{
    Transferred result;
    uint8_t format = 0;
    if (!takeValue(property, result.bytes, result.type, format)) {
        result.problem = m_problem;
        return result;
    }
    if (result.type != m_atoms[Incr])
        return result;

    // INCR: the deletion just made asks for the first piece; each piece comes as a new value,
    // which is taken and deleted in turn, until an empty one ends the text.
    const qint64 announced =
        result.bytes.size() >= 4 ? *reinterpret_cast<const uint32_t *>(result.bytes.constData()) : 0;
    if (announced > m_limits.mostBytes) {
        result.problem = ClipboardProblem::TooLarge;
        return result;
    }
    result.bytes.clear();
    // The size announced is a hint, and a program may announce more than it sends.
    result.bytes.reserve(qsizetype(std::min<qint64>(announced, 64 << 20)));
    result.type = XCB_ATOM_NONE;
    m_deadline.heard();
    while (XcbPointer<xcb_generic_event_t> event = nextEvent()) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (change->window != m_window || change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        m_deadline.heard();
        const qsizetype before = result.bytes.size();
        xcb_atom_t pieceType = XCB_ATOM_NONE;
        if (!takeValue(property, result.bytes, pieceType, format)) {
            result.problem = m_problem;
            return result;
        }
        if (result.bytes.size() == before) {
            if (result.type == XCB_ATOM_NONE)
                result.type = pieceType;
            return result;
        }
        result.type = pieceType;
    }
    result.problem = m_problem;
    return result;
}

Transferred Session::convert(xcb_atom_t target)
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
        return takeProperty(notify->property);
    }
    Transferred failed;
    failed.problem = m_problem;
    return failed;
}

SelectionBytes Session::read()
{
    if (!setUp())
        return failed(ClipboardProblem::Unavailable);
    m_time = serverTime();
    if (m_problem != ClipboardProblem::None)
        return failed(m_problem);

    XcbPointer<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_atoms[Clipboard]), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return failed(ClipboardProblem::NoText);
    // Its destruction tells that the owner has ended (a process that ends loses its windows),
    // instead of a wait for the silence to run out.
    m_owner = owner->owner;
    const uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    XcbPointer<xcb_generic_error_t> error(
        xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_owner,
                                                                             XCB_CW_EVENT_MASK, structure)));
    if (error)
        return failed(ClipboardProblem::OwnerGone);

    const std::array<xcb_atom_t, 5> preferred{m_atoms[Utf8String], m_atoms[TextPlainUtf8], m_atoms[TextPlain],
                                              m_atoms[Text], XCB_ATOM_STRING};
    Transferred targets = convert(m_atoms[Targets]);
    if (targets.problem != ClipboardProblem::None)
        return failed(targets.problem);
    QList<xcb_atom_t> offered;
    if (targets.type == XCB_ATOM_ATOM || targets.type == m_atoms[Targets]) {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(targets.bytes.constData());
        offered = QList<xcb_atom_t>(atoms, atoms + targets.bytes.size() / sizeof(xcb_atom_t));
    }
    targets.bytes.clear();

    for (const xcb_atom_t wanted : preferred) {
        // An owner that does not list its types is asked for each in turn.
        if (!offered.isEmpty() && !offered.contains(wanted))
            continue;
        Transferred text = convert(wanted);
        if (text.problem != ClipboardProblem::None)
            return failed(text.problem);
        if (text.type == XCB_ATOM_NONE)
            continue; // refused: the next type
        QByteArray typeName;
        if (text.type == XCB_ATOM_STRING)
            typeName = "STRING";
        else if (text.type == m_atoms[Utf8String] || text.type == m_atoms[TextPlainUtf8] ||
                 text.type == m_atoms[TextPlain])
            typeName = "UTF8_STRING";
        else
            continue; // TEXT as COMPOUND_TEXT or another encoding: not taken
        if (text.bytes.isEmpty())
            return failed(ClipboardProblem::NoText);
        SelectionBytes taken;
        taken.bytes = std::move(text.bytes);
        taken.typeName = std::move(typeName);
        return taken;
    }
    return failed(ClipboardProblem::NoText);
}

} // namespace

X11SelectionReader::X11SelectionReader(const QByteArray &displayName, const ReadLimits &limits)
    : m_displayName(displayName)
    , m_limits(limits)
{}

ClipboardText X11SelectionReader::read(int cancelFd) const
{
    try {
        SelectionBytes read = Session(m_displayName, m_limits, cancelFd).read();
        if (read.problem != ClipboardProblem::None)
            return {QString(), read.problem};
        std::optional<QString> decoded = decode(read.typeName, read.bytes);
        read.bytes.clear();
        if (!decoded)
            return {QString(), ClipboardProblem::InvalidText};
        if (decoded->isEmpty())
            return {QString(), ClipboardProblem::NoText};
        return {std::move(*decoded), ClipboardProblem::None};
    } catch (const std::bad_alloc &) {
        return {QString(), ClipboardProblem::TooLarge};
    }
}

ClipboardUtf8Text X11SelectionReader::readUtf8(int cancelFd) const
{
    ClipboardUtf8Text result;
    try {
        SelectionBytes read = Session(m_displayName, m_limits, cancelFd).read();
        result.problem = read.problem;
        if (read.problem != ClipboardProblem::None)
            return result;
        std::optional<QByteArray> utf8 = textAsUtf8(read.typeName, std::move(read.bytes));
        if (!utf8)
            result.problem = ClipboardProblem::InvalidText;
        else
            result.utf8 = std::move(*utf8);
    } catch (const std::bad_alloc &) {
        result = {};
        result.problem = ClipboardProblem::TooLarge;
    }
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
