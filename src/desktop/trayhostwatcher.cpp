/*
 * Tracks whether a tray icon would find a host, by two independent routes: a property of the
 * StatusNotifier watcher on the session bus, and the owner of the X11 tray selection. On the bus,
 * a new service owner or a host signal only triggers a fresh question, and the asynchronous answer
 * sets the state. On X11 the owner is asked once at construction, and XFixes events passing
 * through the native event filter keep it current. Both routes end in setters that emit only on a
 * real change.
 */
#include "desktop/trayhostwatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QScopeGuard>
#ifdef PELKO_XEMBED_WATCH
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#endif

#include <cstdlib>

namespace pelko {

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

TrayHostWatcher::TrayHostWatcher(Source source, QObject *parent)
    : QObject(parent)
{
    if (source == Source::Nothing)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_serviceWatcher =
            new QDBusServiceWatcher(WatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                    // Both owners are set when the name passes straight from one watcher to
                    // another. The host state may then stay true throughout, so no change would be
                    // emitted; this signal tells of the swap.
                    if (!oldOwner.isEmpty() && !newOwner.isEmpty() && m_statusNotifierHost)
                        emit statusNotifierWatcherReplaced();
                    checkStatusNotifierHost();
                });
        // A watcher that starts before its host (a panel that loads its tray later) says so.
        for (const QString &signal : {QStringLiteral("StatusNotifierHostRegistered"),
                                      QStringLiteral("StatusNotifierHostUnregistered")})
            bus.connect(WatcherService, WatcherPath, WatcherService, signal, this,
                        SLOT(checkStatusNotifierHost()));
        // Set before the first question, so that the first answer that counts also emits
        // statusNotifierHostSettled().
        m_statusNotifierPending = true;
        checkStatusNotifierHost();
    }
    if (QGuiApplication::platformName() == QLatin1StringView("xcb") && watchXEmbedSelection())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayHostWatcher::~TrayHostWatcher()
{
    // The atom is stored only once watchXEmbedSelection() can no longer fail, so a nonzero value
    // means the filter was installed.
    if (m_trayAtom != 0)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayHostWatcher::checkStatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The answer of a watcher that hangs must not hang the program: the question is asked
    // without waiting, and no answer within the time counts as no host. Without a watcher
    // the bus answers at once that the name is unknown; it is not started for this question.
    QDBusMessage get = QDBusMessage::createMethodCall(WatcherService, WatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setAutoStartService(false);
    get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // With questions 1 and 2 under way, the answer to 1 finds m_lastQuestion at 2 and is dropped;
    // the state stays pending until 2 is answered.
    const quint64 question = ++m_lastQuestion;
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(get, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                // Only the latest question counts: an older answer may tell of a host already gone.
                if (question != m_lastQuestion)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *call;
                const bool wasPending = m_statusNotifierPending;
                m_statusNotifierPending = false;
                // An error or a timeout makes the reply invalid, which reads as no host. The
                // pending flag is cleared first, so slots run from here already see the question
                // settled.
                setStatusNotifierHost(reply.isValid() && reply.value().variant().toBool());
                if (wasPending)
                    emit statusNotifierHostSettled();
            });
}

void TrayHostWatcher::setStatusNotifierHost(bool present)
{
    // Repeated answers with the same result end here, so listeners hear only of changes.
    if (m_statusNotifierHost == present)
        return;
    m_statusNotifierHost = present;
    emit statusNotifierHostChanged(present);
}

void TrayHostWatcher::setXEmbedHost(bool present)
{
    if (m_xembedHost == present)
        return;
    m_xembedHost = present;
    emit xembedHostChanged(present);
}

#ifdef PELKO_XEMBED_WATCH
// The screen number of DISPLAY (":0.1" is screen 1); the tray selection is per screen.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The search starts at the colon, so that a dot in a host name is not taken for the screen:
    // "my.host:0.1" gives 1, "my.host:0" gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

bool TrayHostWatcher::watchXEmbedSelection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // This reply belongs to the connection's cache and must not be freed, unlike the other replies
    // here.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return false;
    // Each connection announces the version it speaks before it uses XFixes.
    std::free(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));

    const int screenNumber = displayScreen();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A screen number beyond the last one runs the iterator out: asking for screen 2 of two takes
    // rem from 2 to 0, and the watch is given up.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return false;
    const xcb_window_t root = screens.data->root;

    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
    // The 0 lets the server create the atom if it does not exist yet, so a tray that starts later
    // can still be noticed.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const auto freeAtom = qScopeGuard([atom] { std::free(atom); });
    m_trayAtom = atom->atom;
    m_xfixesFirstEvent = xfixes->first_event;

    // Events are selected before the owner is asked for: a host that appears between the two steps
    // is then reported by an event instead of being missed.
    xcb_xfixes_select_selection_input(connection, root, m_trayAtom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_trayAtom), nullptr);
    // No reply counts as no host. The constructor makes this call, so a change emitted here comes
    // before a caller can connect to the signal.
    setXEmbedHost(owner && owner->owner != XCB_NONE);
    std::free(owner);
    xcb_flush(connection);
    return true;
}

bool TrayHostWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_trayAtom == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off. The server
    // assigns XFixes its event numbers at run time, hence the offset from m_xfixesFirstEvent.
    if ((event->response_type & 0x7f) != m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    // Changes of other selections can arrive as the same event type, so the atom is compared too.
    if (notify->selection == m_trayAtom)
        setXEmbedHost(notify->owner != XCB_NONE);
    // Qt sees the event too.
    return false;
}
#else
bool TrayHostWatcher::watchXEmbedSelection()
{
    // Built without the XEmbed watch, false keeps the constructor from installing the event
    // filter, and the bus remains the only source.
    return false;
}

bool TrayHostWatcher::nativeEventFilter(const QByteArray &, void *, qintptr *)
{
    return false;
}
#endif

} // namespace pelko
