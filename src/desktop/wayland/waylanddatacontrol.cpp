#include "desktop/wayland/waylanddatacontrol.h"

#include "desktop/backgroundread.h"
#include "desktop/utf8pieces.h"
#include "ext-data-control-v1-client-protocol.h"
#include "quoting/utf8.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QtDebug>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <new>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

namespace pelko {

namespace {

// Both protocols have the same messages in the same order; only the interface names
// differ. One implementation drives either through the generic proxy calls, with the
// interfaces of the protocol the compositor offers.
struct Protocol
{
    const wl_interface *manager, *device, *source, *offer;
    uint32_t highestVersion;
};

const Protocol ExtProtocol{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                           &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface, 1};
const Protocol WlrProtocol{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
                           &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface, 2};

// Opcodes, the same in both protocols.
enum ManagerRequest : uint32_t { CreateDataSource = 0, GetDataDevice = 1, DestroyManager = 2 };
enum DeviceRequest : uint32_t { SetSelection = 0, DestroyDevice = 1 };
enum SourceRequest : uint32_t { Offer = 0, DestroySource = 1 };
enum OfferRequest : uint32_t { Receive = 0, DestroyOffer = 1 };
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == CreateDataSource &&
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == CreateDataSource);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == GetDataDevice &&
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == GetDataDevice);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == DestroyManager &&
              ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY == DestroyManager);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == SetSelection &&
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION == SetSelection);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == DestroyDevice &&
              ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY == DestroyDevice);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == Offer && ZWLR_DATA_CONTROL_SOURCE_V1_OFFER == Offer);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == DestroySource &&
              ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY == DestroySource);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == Receive && ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE == Receive);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == DestroyOffer &&
              ZWLR_DATA_CONTROL_OFFER_V1_DESTROY == DestroyOffer);

// The event handlers, laid out as the generated listener structures of both protocols.
struct DeviceListener
{
    void (*dataOffer)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*selection)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*finished)(void *data, wl_proxy *device);
    void (*primarySelection)(void *data, wl_proxy *device, wl_proxy *offer);
};
struct SourceListener
{
    void (*send)(void *data, wl_proxy *source, const char *mimeType, int32_t fd);
    void (*cancelled)(void *data, wl_proxy *source);
};
struct OfferListener
{
    void (*offer)(void *data, wl_proxy *offer, const char *mimeType);
};
static_assert(sizeof(DeviceListener) == sizeof(zwlr_data_control_device_v1_listener) &&
              sizeof(DeviceListener) == sizeof(ext_data_control_device_v1_listener));
static_assert(sizeof(SourceListener) == sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(OfferListener) == sizeof(zwlr_data_control_offer_v1_listener));

uint32_t versionOf(wl_proxy *proxy)
{
    return wl_proxy_get_version(proxy);
}

void destroyRequest(wl_proxy *proxy, uint32_t opcode)
{
    wl_proxy_marshal_flags(proxy, opcode, nullptr, versionOf(proxy), WL_MARSHAL_FLAG_DESTROY);
}

// How long the compositor may take to answer.
constexpr int CompositorAnswerMs = 3000;
// A paste is written in pieces of this size, between which the window goes on.
constexpr qsizetype WritePiece = 1 << 20;
// The pipe size asked for; unprivileged programs may have up to /proc/sys/fs/pipe-max-size
// (1 MiB unless the system says otherwise), and a refusal leaves the default.
constexpr qsizetype PipeSize = 1 << 20;

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// Everything on the compositor's side, and the transfers in progress.
struct WaylandDataControlClipboard::Connection
{
    // One paste of the quotation, written to the reader's pipe as it accepts.
    struct Transfer
    {
        int fd = -1;
        QByteArray data;
        qsizetype written = 0;
        QSocketNotifier *notifier = nullptr;
    };

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    const Protocol *protocol = nullptr;
    const char *protocolName = nullptr;
    wl_proxy *manager = nullptr;
    wl_seat *seat = nullptr;
    wl_proxy *device = nullptr;
    bool broken = false;
    std::unique_ptr<QSocketNotifier> notifier;

    // Registry globals seen during start-up.
    uint32_t extName = 0, wlrName = 0, wlrVersion = 0, seatName = 0;

    // Offers announced by the compositor with their types; the one that is the clipboard.
    QHash<wl_proxy *, QList<QByteArray>> offers;
    wl_proxy *selection = nullptr;

    // The quotation this program offers, while it holds the clipboard.
    wl_proxy *source = nullptr;
    QByteArray sourceText;
    std::list<Transfer> transfers;

    ~Connection();
    bool start();
    bool dispatchUntil(const std::function<bool()> &done, int timeoutMs);
    bool roundTrip();
    void onReadable();
    void flush();
    void fail(const char *what);

    void forgetOffer(wl_proxy *offer);
    void setSelection(wl_proxy *newSource);
    void dropSource();
    void startTransfer(const QByteArray &type, int fd);
    void writeSome(std::list<Transfer>::iterator transfer);
    void endTransfer(std::list<Transfer>::iterator transfer, bool fromItsNotifier = true);
    ClipboardProblem receive(wl_proxy *offer, const QByteArray &type, const ReadLimits &limits,
                             Utf8TextSink &sink);

    static const wl_registry_listener registryListener;
    static const DeviceListener deviceListener;
    static const SourceListener sourceListener;
    static const OfferListener offerListener;
};

const wl_registry_listener WaylandDataControlClipboard::Connection::registryListener{
    [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version) {
        auto *self = static_cast<Connection *>(data);
        if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0) {
            self->extName = name;
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            self->wlrName = name;
            self->wlrVersion = version;
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seatName == 0) {
            // The first seat: a desktop session has one.
            self->seatName = name;
        }
    },
    [](void *, wl_registry *, uint32_t) {},
};

const DeviceListener WaylandDataControlClipboard::Connection::deviceListener{
    [](void *data, wl_proxy *, wl_proxy *offer) {
        auto *self = static_cast<Connection *>(data);
        self->offers.insert(offer, {});
        wl_proxy_add_listener(
            offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener *>(&offerListener)), self);
    },
    [](void *data, wl_proxy *, wl_proxy *offer) {
        auto *self = static_cast<Connection *>(data);
        if (self->selection && self->selection != offer)
            self->forgetOffer(self->selection);
        self->selection = offer;
    },
    [](void *data, wl_proxy *) {
        // The seat is gone: this device can no longer reach the clipboard.
        static_cast<Connection *>(data)->fail("the compositor withdrew the clipboard device");
    },
    [](void *data, wl_proxy *, wl_proxy *offer) {
        // Only the clipboard is used; the primary selection's offer is not kept.
        auto *self = static_cast<Connection *>(data);
        if (offer && offer != self->selection)
            self->forgetOffer(offer);
    },
};

const SourceListener WaylandDataControlClipboard::Connection::sourceListener{
    [](void *data, wl_proxy *source, const char *mimeType, int32_t fd) {
        auto *self = static_cast<Connection *>(data);
        if (source != self->source) {
            closeDescriptor(fd);
            return;
        }
        self->startTransfer(QByteArray(mimeType), fd);
    },
    [](void *data, wl_proxy *source) {
        // Another client took the clipboard. Pastes already under way are finished.
        auto *self = static_cast<Connection *>(data);
        if (source == self->source)
            self->dropSource();
        else
            destroyRequest(source, DestroySource);
    },
};

const OfferListener WaylandDataControlClipboard::Connection::offerListener{
    [](void *data, wl_proxy *offer, const char *mimeType) {
        auto *self = static_cast<Connection *>(data);
        const auto found = self->offers.find(offer);
        if (found != self->offers.end())
            found->append(QByteArray(mimeType));
    },
};

WaylandDataControlClipboard::Connection::~Connection()
{
    for (auto it = transfers.begin(); it != transfers.end();)
        endTransfer(it++, false);
    notifier.reset();
    if (display) {
        for (wl_proxy *offer : offers.keys())
            destroyRequest(offer, DestroyOffer);
        if (source)
            destroyRequest(source, DestroySource);
        if (device)
            destroyRequest(device, DestroyDevice);
        if (manager)
            destroyRequest(manager, DestroyManager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}

bool WaylandDataControlClipboard::Connection::start()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    display = wl_display_connect(nullptr);
    if (!display)
        return false;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    if (!roundTrip())
        return false;
    uint32_t managerName = 0, version = 1;
    if (extName != 0) {
        protocol = &ExtProtocol;
        protocolName = ext_data_control_manager_v1_interface.name;
        managerName = extName;
    } else if (wlrName != 0) {
        protocol = &WlrProtocol;
        protocolName = zwlr_data_control_manager_v1_interface.name;
        managerName = wlrName;
        version = std::min(wlrVersion, WlrProtocol.highestVersion);
    }
    if (!protocol || seatName == 0)
        return false;
    manager = static_cast<wl_proxy *>(wl_registry_bind(registry, managerName, protocol->manager, version));
    seat = static_cast<wl_seat *>(wl_registry_bind(registry, seatName, &wl_seat_interface, 1));
    device = wl_proxy_marshal_flags(manager, GetDataDevice, protocol->device, versionOf(manager), 0, nullptr,
                                    seat);
    wl_proxy_add_listener(
        device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener *>(&deviceListener)), this);
    // The compositor answers the new device with the current clipboard.
    if (!roundTrip() || broken)
        return false;

    notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { onReadable(); });
    return true;
}

bool WaylandDataControlClipboard::Connection::dispatchUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!broken) {
        if (wl_display_dispatch_pending(display) < 0) {
            fail("the connection to the compositor failed");
            return false;
        }
        if (done())
            return true;
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                fail("the connection to the compositor failed");
                return false;
            }
        }
        flush();
        pollfd wait{wl_display_get_fd(display), POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&wait, 1, int(deadline.remainingTime()));
        while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0) {
            fail("the connection to the compositor failed");
            return false;
        }
    }
    return false;
}

bool WaylandDataControlClipboard::Connection::roundTrip()
{
    // Unanswered in time, the callback is destroyed here, so no late answer can reach the flag.
    bool answered = false;
    static const wl_callback_listener listener{
        [](void *data, wl_callback *callback, uint32_t) {
            *static_cast<bool *>(data) = true;
            wl_callback_destroy(callback);
        },
    };
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &answered);
    const bool ok = dispatchUntil([&answered] { return answered; }, CompositorAnswerMs);
    if (!answered) {
        wl_callback_destroy(callback);
        if (!broken)
            qWarning("pelko: the Wayland compositor did not answer in time");
    }
    return ok;
}

void WaylandDataControlClipboard::Connection::onReadable()
{
    if (broken)
        return;
    if (wl_display_prepare_read(display) == 0) {
        if (wl_display_read_events(display) < 0) {
            fail("the connection to the compositor failed");
            return;
        }
    }
    if (wl_display_dispatch_pending(display) < 0) {
        fail("the connection to the compositor failed");
        return;
    }
    flush();
}

void WaylandDataControlClipboard::Connection::flush()
{
    // EAGAIN leaves the rest in libwayland's buffer for the next flush; the requests here
    // are a few bytes each.
    if (wl_display_flush(display) < 0 && errno != EAGAIN)
        fail("the connection to the compositor failed");
}

void WaylandDataControlClipboard::Connection::fail(const char *what)
{
    if (broken)
        return;
    broken = true;
    qWarning("pelko: %s; the clipboard falls back to the window's own", what);
    if (notifier)
        notifier->setEnabled(false);
}

void WaylandDataControlClipboard::Connection::forgetOffer(wl_proxy *offer)
{
    if (offers.remove(offer))
        destroyRequest(offer, DestroyOffer);
}

void WaylandDataControlClipboard::Connection::setSelection(wl_proxy *newSource)
{
    wl_proxy_marshal_flags(device, SetSelection, nullptr, versionOf(device), 0, newSource);
    if (source)
        destroyRequest(source, DestroySource);
    source = newSource;
    if (!source)
        sourceText.clear();
    flush();
}

void WaylandDataControlClipboard::Connection::dropSource()
{
    destroyRequest(source, DestroySource);
    source = nullptr;
    sourceText.clear();
    flush();
}

void WaylandDataControlClipboard::Connection::startTransfer(const QByteArray &type, int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        closeDescriptor(fd);
        return;
    }
    ::fcntl(fd, F_SETPIPE_SZ, int(PipeSize));
    Transfer transfer;
    transfer.fd = fd;
    // Implicitly shared: every paste reads the one copy, which outlives a later quotation.
    transfer.data = type == "STRING" ? QString::fromUtf8(sourceText).toLatin1() : sourceText;
    transfers.push_back(std::move(transfer));
    const auto it = std::prev(transfers.end());
    it->notifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(it->notifier, &QSocketNotifier::activated, it->notifier, [this, it] { writeSome(it); });
    writeSome(it);
}

void WaylandDataControlClipboard::Connection::writeSome(std::list<Transfer>::iterator transfer)
{
    // One piece per turn of the event loop, so that a large quotation leaves the window
    // responsive; the notifier brings us back as soon as the pipe takes more.
    const qsizetype left = transfer->data.size() - transfer->written;
    if (left > 0) {
        ssize_t count = 0;
        do
            count = ::write(transfer->fd, transfer->data.constData() + transfer->written,
                            size_t(std::min(left, WritePiece)));
        while (count < 0 && errno == EINTR);
        if (count < 0) {
            // The pipe is full: wait for the reader. Anything else, a reader that closed
            // its end early (EPIPE) among them, ends this paste and nothing more.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            endTransfer(transfer);
            return;
        }
        transfer->written += count;
    }
    if (transfer->written >= transfer->data.size())
        endTransfer(transfer);
}

void WaylandDataControlClipboard::Connection::endTransfer(std::list<Transfer>::iterator transfer,
                                                          bool fromItsNotifier)
{
    // A notifier is not deleted while its own signal runs.
    transfer->notifier->setEnabled(false);
    if (fromItsNotifier)
        transfer->notifier->deleteLater();
    else
        delete transfer->notifier;
    closeDescriptor(transfer->fd);
    transfers.erase(transfer);
}

ClipboardProblem WaylandDataControlClipboard::Connection::receive(wl_proxy *offer, const QByteArray &type,
                                                                  const ReadLimits &limits,
                                                                  Utf8TextSink &sink)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) < 0)
        return ClipboardProblem::NoText;
    // A larger pipe takes a large text in fewer turns; the default is 64 KiB.
    ::fcntl(pipeEnds[0], F_SETPIPE_SZ, int(PipeSize));
    wl_proxy_marshal_flags(offer, Receive, nullptr, versionOf(offer), 0, type.constData(), pipeEnds[1]);
    flush();
    // The compositor has its own copy of the write end now; ours must go for the end of
    // the data to show.
    closeDescriptor(pipeEnds[1]);

    // Events of the compositor's that arrive meanwhile are handled by the event loop: the
    // pipe is the other program's alone.
    const int readEnd = pipeEnds[0];
    ClipboardProblem problem = ClipboardProblem::None;
    const ClipboardUtf8Text ran = BackgroundRead::runUtf8([&](int cancelFd) -> ClipboardUtf8Text {
        try {
            Utf8Pieces pieces(sink);
            const bool latin1 = type == "STRING";
            problem = readPipe(readEnd, limits, cancelFd, [&pieces, latin1](QByteArrayView piece) {
                return latin1 ? pieces.takeLatin1(piece) : pieces.take(piece);
            });
            if (problem == ClipboardProblem::None)
                problem = pieces.size() == 0 ? ClipboardProblem::NoText : pieces.finish();
        } catch (const std::bad_alloc &) {
            problem = ClipboardProblem::TooLarge;
        }
        return {};
    });
    closeDescriptor(readEnd);
    if (ran.problem != ClipboardProblem::None)
        problem = ran.problem;
    if (problem == ClipboardProblem::NoAnswer)
        qWarning("pelko: the program holding the clipboard did not hand over its text in time");
    return problem;
}

WaylandDataControlClipboard::Received WaylandDataControlClipboard::readPipe(int fd, const ReadLimits &limits,
                                                                            int cancelFd)
{
    Received result;
    result.problem = readPipe(fd, limits, cancelFd, [&result](QByteArrayView piece) {
        result.data.append(piece);
        return ClipboardProblem::None;
    });
    if (result.problem != ClipboardProblem::None)
        result.data.clear();
    return result;
}

ClipboardProblem
WaylandDataControlClipboard::readPipe(int fd, const ReadLimits &limits, int cancelFd,
                                      const std::function<ClipboardProblem(QByteArrayView)> &take)
{
    // As large as the pipe, so that one read empties it.
    QByteArray buffer(PipeSize, Qt::Uninitialized);
    qint64 total = 0;
    ReadDeadline deadline(limits);
    for (;;) {
        switch (deadline.wait(fd, cancelFd)) {
        case ReadDeadline::Wait::Ready:
            break;
        case ReadDeadline::Wait::Silent:
        case ReadDeadline::Wait::TooLong:
        case ReadDeadline::Wait::Failed:
            return ClipboardProblem::NoAnswer;
        case ReadDeadline::Wait::Cancelled:
            return ClipboardProblem::Interrupted;
        }
        ssize_t count = 0;
        do
            count = ::read(fd, buffer.data(), size_t(buffer.size()));
        while (count < 0 && errno == EINTR);
        if (count == 0)
            return ClipboardProblem::None;
        if (count < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return ClipboardProblem::NoAnswer;
            continue;
        }
        total += count;
        if (total > limits.mostBytes)
            return ClipboardProblem::TooLarge;
        deadline.heard();
        if (const ClipboardProblem problem = take(QByteArrayView(buffer.constData(), count));
            problem != ClipboardProblem::None)
            return problem;
    }
}

std::unique_ptr<WaylandDataControlClipboard> WaylandDataControlClipboard::connectToCompositor()
{
    auto connection = std::make_unique<Connection>();
    if (!connection->start())
        return nullptr;
    // A reader that closes its pipe early must end one paste, not the program.
    struct sigaction previous = {};
    if (::sigaction(SIGPIPE, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
    return std::unique_ptr<WaylandDataControlClipboard>(
        new WaylandDataControlClipboard(std::move(connection)));
}

WaylandDataControlClipboard::WaylandDataControlClipboard(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{}

WaylandDataControlClipboard::~WaylandDataControlClipboard() = default;

QByteArray WaylandDataControlClipboard::protocolName() const
{
    return QByteArray(m_connection->protocolName);
}

bool WaylandDataControlClipboard::isUsable() const
{
    return !m_connection->broken;
}

QStringList WaylandDataControlClipboard::offeredTypes()
{
    return {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"),
            QStringLiteral("STRING"), QStringLiteral("text/plain")};
}

QByteArray WaylandDataControlClipboard::chooseTextType(const QList<QByteArray> &offered)
{
    static const QList<QByteArray> preferred{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                             "STRING"};
    for (const QByteArray &wanted : preferred) {
        for (const QByteArray &type : offered) {
            if (type.compare(wanted, Qt::CaseInsensitive) == 0)
                return type;
        }
    }
    return QByteArray();
}

std::optional<QString> WaylandDataControlClipboard::decodeText(const QByteArray &type, const QByteArray &data)
{
    if (type == "STRING")
        return QString::fromLatin1(data);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> WaylandDataControlClipboard::textAsUtf8(const QByteArray &type, QByteArray data)
{
    if (type == "STRING")
        return QString::fromLatin1(data).toUtf8();
    if (indexOfInvalidUtf8(data) >= 0)
        return std::nullopt;
    return data;
}

void WaylandDataControlClipboard::setReadLimits(const ReadLimits &limits)
{
    m_limits = limits;
}

QString WaylandDataControlClipboard::text() const
{
    return readText().text;
}

ClipboardText WaylandDataControlClipboard::readText() const
{
    ClipboardUtf8Text read = readUtf8Text();
    if (read.utf8.isEmpty())
        return {std::move(read.text), read.problem};
    // Well-formed already; decoded as the other program's text always was, a byte order mark
    // at its start kept as a character.
    std::optional<QString> text = decodeText("UTF8_STRING", read.utf8);
    return {text ? std::move(*text) : QString(), read.problem};
}

ClipboardUtf8Text WaylandDataControlClipboard::readUtf8Text() const
{
    CollectedUtf8Text collected;
    ClipboardUtf8Text result = readUtf8Pieces(collected);
    if (result.problem == ClipboardProblem::None && result.text.isEmpty())
        result.utf8 = std::move(collected.bytes);
    return result;
}

ClipboardUtf8Text WaylandDataControlClipboard::readUtf8Pieces(Utf8TextSink &sink) const
{
    Connection &connection = *m_connection;
    ClipboardUtf8Text result;
    result.problem = ClipboardProblem::NoText;
    // The clipboard may have changed since the last events were read.
    if (connection.broken || !connection.roundTrip())
        return result;
    if (connection.source) {
        // The program's own quotation, without a byte order mark at its start, as Qt's
        // decoding of it gives. It is handed over on the worker too: the work on a large one
        // must not stop the window either.
        QByteArrayView own(connection.sourceText);
        if (own.startsWith("\xEF\xBB\xBF"))
            own = own.sliced(3);
        if (own.isEmpty())
            return result;
        // A copy that shares the bytes, should the clipboard change meanwhile.
        const QByteArray held = connection.sourceText;
        result.problem = BackgroundRead::handOver(own, sink);
        return result;
    }
    // Text that one of the program's own windows copied (Ctrl+C in a text box) is handed over
    // by this very thread, which would be waiting here for itself until the deadline; Qt has
    // it at hand.
    if (QClipboard *own = qGuiApp ? QGuiApplication::clipboard() : nullptr; own && own->ownsClipboard()) {
        QString text = own->text(QClipboard::Clipboard);
        if (text.isEmpty())
            return result;
        if (!QStringView(text).isValidUtf16()) {
            result.problem = ClipboardProblem::None;
            result.text = std::move(text);
            return result;
        }
        try {
            const QByteArray utf8 = text.toUtf8();
            text.clear();
            result.problem = BackgroundRead::handOver(utf8, sink);
        } catch (const std::bad_alloc &) {
            result.problem = ClipboardProblem::TooLarge;
        }
        return result;
    }
    if (!connection.selection)
        return result;
    const QByteArray type = chooseTextType(connection.offers.value(connection.selection));
    if (type.isEmpty())
        return result;
    result.problem = connection.receive(connection.selection, type, m_limits, sink);
    return result;
}

void WaylandDataControlClipboard::clear()
{
    if (!m_connection->broken)
        m_connection->setSelection(nullptr);
}

void WaylandDataControlClipboard::setText(const QString &text)
{
    setUtf8Text(text.toUtf8());
}

void WaylandDataControlClipboard::setUtf8Text(const QByteArray &utf8)
{
    Connection &connection = *m_connection;
    if (connection.broken)
        return;
    wl_proxy *source =
        wl_proxy_marshal_flags(connection.manager, CreateDataSource, connection.protocol->source,
                               versionOf(connection.manager), 0, nullptr);
    wl_proxy_add_listener(
        source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener *>(&Connection::sourceListener)),
        &connection);
    for (const QString &type : offeredTypes())
        wl_proxy_marshal_flags(source, Offer, nullptr, versionOf(source), 0, type.toLatin1().constData());
    connection.setSelection(source);
    // Every paste is served from this one copy.
    connection.sourceText = utf8;
}

} // namespace pelko
