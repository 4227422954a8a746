/*
 * Holds one global shortcut through a chain of portal steps: the version question, CreateSession,
 * then BindShortcuts, each started from the answer to the one before. callWithRequest() and
 * requestAnswered() carry the two steps whose results arrive as a Response signal; one such
 * request is followed at a time, through m_requestPath and m_answered. bind() closes the former
 * session before it starts over, and m_versionQuestions and m_requestPath tell late replies from
 * current ones. finish() records and announces the outcome, and closes the session unless the
 * state needs it.
 */
#include "desktop/dbus/portalshortcut.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace pelko::portal {

// One entry of the a(sa{sv}) lists the portal takes and gives.
struct ShortcutEntry
{
    QString id;
    QVariantMap properties;
};
using ShortcutList = QList<ShortcutEntry>;

} // namespace pelko::portal

// Lets a QVariant carry an entry, which the registration with Qt D-Bus builds on.
Q_DECLARE_METATYPE(pelko::portal::ShortcutEntry)

namespace pelko {

using namespace Qt::StringLiterals;
using portal::ShortcutEntry;
using portal::ShortcutList;

namespace portal {

// Writes the structure (sa{sv}), so the order of the two members is part of the protocol and must
// match operator>>. It stands in the namespace of ShortcutEntry because argument-dependent lookup
// finds it there from Qt's templates.
QDBusArgument &operator<<(QDBusArgument &argument, const ShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

// Qt's own operator for lists calls this once for each element when a ShortcutList is read.
const QDBusArgument &operator>>(const QDBusArgument &argument, ShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

} // namespace portal

namespace {

const QString PortalService = u"org.freedesktop.portal.Desktop"_s;
const QString PortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString ShortcutsInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString RequestInterface = u"org.freedesktop.portal.Request"_s;
const QString SessionInterface = u"org.freedesktop.portal.Session"_s;
const QString ShortcutId = u"quote"_s;
constexpr int VersionTimeoutMs = 10000;

void registerTypes()
{
    // The static makes this run once per process, however many objects are made. Without the
    // registration a ShortcutList in a QVariant could not be written into a message.
    static const bool registered = [] {
        qDBusRegisterMetaType<ShortcutEntry>();
        qDBusRegisterMetaType<ShortcutList>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The name of a key in the XDG shortcuts standard: the xkb keysym name.
QString keyName(Qt::Key key)
{
    // Qt numbers the letters without gaps: Key_Q is 16 after Key_A, giving 'q'. The letter is
    // lower case because Shift is named separately as a modifier.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    // Key_F9 lies 8 after Key_F1, and adding 1 gives "F9".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return u"F"_s + QString::number(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space:
        return u"space"_s;
    case Qt::Key_Escape:
        return u"Escape"_s;
    case Qt::Key_Tab:
        return u"Tab"_s;
    case Qt::Key_Backspace:
        return u"BackSpace"_s;
    case Qt::Key_Return:
        return u"Return"_s;
    case Qt::Key_Insert:
        return u"Insert"_s;
    case Qt::Key_Delete:
        return u"Delete"_s;
    case Qt::Key_Pause:
        return u"Pause"_s;
    case Qt::Key_Print:
        return u"Print"_s;
    case Qt::Key_Home:
        return u"Home"_s;
    case Qt::Key_End:
        return u"End"_s;
    case Qt::Key_Left:
        return u"Left"_s;
    case Qt::Key_Up:
        return u"Up"_s;
    case Qt::Key_Right:
        return u"Right"_s;
    case Qt::Key_Down:
        return u"Down"_s;
    case Qt::Key_PageUp:
        return u"Page_Up"_s;
    case Qt::Key_PageDown:
        return u"Page_Down"_s;
    // An empty name makes portalTrigger() empty too, and bind() then ends as Unsupported without
    // calling the portal.
    default:
        return QString();
    }
}

// The part of a request or session path that stands for this connection: its unique name
// without the colon, dots as underscores.
QString senderPart(const QDBusConnection &bus)
{
    // ":1.42" becomes "1_42".
    QString name = bus.baseService();
    if (name.startsWith(u':'))
        name.remove(0, 1);
    return name.replace(u'.', u'_');
}

} // namespace

QString portalTrigger(const QKeySequence &keys)
{
    if (keys.isEmpty())
        return QString();
    // Only the first combination of a sequence is used; a portal trigger describes a single one.
    const QKeyCombination combination = keys[0];
    const QString key = keyName(combination.key());
    if (key.isEmpty())
        return QString();
    QStringList parts;
    // Modifiers other than the four below are left out: Ctrl with the 5 of the keypad gives
    // "CTRL+5".
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << u"CTRL"_s;
    if (modifiers & Qt::AltModifier)
        parts << u"ALT"_s;
    if (modifiers & Qt::ShiftModifier)
        parts << u"SHIFT"_s;
    if (modifiers & Qt::MetaModifier)
        parts << u"LOGO"_s;
    parts << key;
    return parts.join(u'+');
}

PortalShortcut::PortalShortcut(QDBusConnection bus, QObject *parent)
    : GlobalShortcut(parent)
    , m_bus(std::move(bus))
{
    // Must come before the first BindShortcuts call, which sends a list of entries.
    registerTypes();
}

PortalShortcut::~PortalShortcut()
{
    closeSession();
}

bool PortalShortcut::isOffered(QDBusConnection bus)
{
    // Questions the bus answers itself: the portal is neither started nor waited for here.
    QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    // A portal that can be started counts as offered, since the first method call to it makes the
    // bus start it.
    return daemon->isServiceRegistered(PortalService).value() ||
           daemon->activatableServiceNames().value().contains(PortalService);
}

GlobalShortcut::State PortalShortcut::bind(const QKeySequence &keys)
{
    // A session binds its shortcuts once: new keys get a new session.
    closeSession();
    // Makes a version answer still on its way out of date, also when the new keys are empty or
    // cannot be named. askForShortcuts() counts once more for its own question.
    ++m_versionQuestions;
    m_keys = keys;
    if (keys.isEmpty()) {
        finish(State::Released);
        return m_state;
    }
    // Decided before a session is asked for, so bindShortcut() can rely on a trigger that is not
    // empty.
    if (portalTrigger(keys).isEmpty()) {
        finish(State::Unsupported);
        return m_state;
    }
    m_state = State::Pending;
    emit stateChanged(m_state);
    // Remembered only once the interface was found: after a failed question the next bind() asks
    // again.
    if (m_hasShortcuts)
        createSession();
    else
        askForShortcuts();
    return m_state;
}

void PortalShortcut::askForShortcuts()
{
    // The bus may have to start the portal first, which takes a while on a fresh session:
    // the answer comes later, and the program carries on meanwhile.
    QDBusMessage get = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << ShortcutsInterface << u"version"_s;
    const quint64 asked = ++m_versionQuestions;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, VersionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        // Deleted later, not at once, because the watcher is still emitting the signal being
        // handled.
        watcher->deleteLater();
        // Other keys were bound or let go meanwhile.
        if (asked != m_versionQuestions || m_state != State::Pending)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // A portal without the interface answers with an error, and a value that is not a number
        // converts to 0; both count as having no shortcuts.
        m_hasShortcuts = !reply.isError() && reply.value().variant().toUInt() >= 1;
        if (m_hasShortcuts)
            createSession();
        else
            finish(State::Unsupported);
    });
}

void PortalShortcut::createSession()
{
    // The token becomes an element of the session's object path, so it may hold only letters,
    // digits and underscores.
    const QString token = u"pelko%1"_s.arg(QRandomGenerator::global()->generate());
    callWithRequest(u"CreateSession"_s, {}, {{u"session_handle_token"_s, token}},
                    [this](const QVariantMap &results) {
                        // A string in the standard, an object path from some portals.
                        const QVariant handle = results.value(u"session_handle"_s);
                        m_session = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                                        ? handle.value<QDBusObjectPath>().path()
                                        : handle.toString();
                        // Without a handle there is no session to bind to or to close.
                        if (m_session.isEmpty()) {
                            finish(State::Unsupported);
                            return;
                        }
                        bindShortcut();
                    });
}

void PortalShortcut::bindShortcut()
{
    // Connected once the portal has answered: connected when this object was made, before
    // any exchange with the portal, the signal never arrived (Qt 6.4, seen in the tests).
    if (!m_listening)
        m_listening =
            m_bus.connect(PortalService, PortalPath, ShortcutsInterface, u"Activated"_s, this,
                          SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    const ShortcutList shortcuts{{ShortcutId,
                                  {{u"description"_s, u"クリップボードの文章に引用符をつける"_s},
                                   {u"preferred_trigger"_s, portalTrigger(m_keys)}}}};
    // The list ends one argument short of the method's signature: callWithRequest() appends the
    // options map as the last one.
    callWithRequest(
        u"BindShortcuts"_s,
        {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
        [this](const QVariantMap &results) {
            // Qt leaves a list of structures nested in a variant map undecoded, as a
            // QDBusArgument, so it is read out by hand. If the value is missing or of another
            // kind, bound stays empty and the result is Unsupported.
            ShortcutList bound;
            const QVariant value = results.value(u"shortcuts"_s);
            if (value.canConvert<QDBusArgument>())
                value.value<QDBusArgument>() >> bound;
            // A granted request is not enough: the portal may grant it and bind nothing, so the
            // entry itself is looked for.
            for (const ShortcutEntry &entry : bound) {
                if (entry.id == ShortcutId) {
                    finish(State::Held);
                    return;
                }
            }
            finish(State::Unsupported);
        });
}

void PortalShortcut::callWithRequest(const QString &method, QList<QVariant> arguments, QVariantMap options,
                                     std::function<void(const QVariantMap &)> answered)
{
    // The random part sets this object's requests apart from those of others on the same
    // connection; the counter sets them apart from each other.
    const QString token = u"pelko%1_%2"_s.arg(QRandomGenerator::global()->generate()).arg(++m_tokens);
    options.insert(u"handle_token"_s, token);
    // Listening before the call: the answer may come before the call's reply does.
    const QString expected = u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(senderPart(m_bus), token);
    // For the connection ":1.42" and the token "pelko7_1" the path ends in
    // "request/1_42/pelko7_1".
    listenForResponse(expected);
    // Replaces what an earlier request was waiting to run, and is in place before the call goes
    // out.
    m_answered = std::move(answered);

    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // The reply to the call carries only the path of the Request object. The results come with its
    // Response signal, so a successful reply leaves the state as it is.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, expected] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // A later request has taken over (the keys changed meanwhile).
        if (m_requestPath != expected)
            return;
        // After a failed call no Response is to be expected, so the waiting function is dropped
        // and the chain ends here.
        if (reply.isError()) {
            m_answered = nullptr;
            finish(State::Unsupported);
            return;
        }
        // Portals before version 0.9 chose the request path themselves.
        if (reply.value().path() != expected)
            listenForResponse(reply.value().path());
    });
}

void PortalShortcut::listenForResponse(const QString &path)
{
    // The former path is let go first; otherwise a late Response to an earlier request would run
    // the function waiting for the new one.
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(PortalService, m_requestPath, RequestInterface, u"Response"_s, this,
                         SLOT(requestAnswered(uint, QVariantMap)));
    m_requestPath = path;
    m_bus.connect(PortalService, m_requestPath, RequestInterface, u"Response"_s, this,
                  SLOT(requestAnswered(uint, QVariantMap)));
}

void PortalShortcut::requestAnswered(uint response, const QVariantMap &results)
{
    // Taken out before it runs, because answered() may start the next request and store a new
    // function in m_answered; clearing the member afterwards would lose that one. A moved-from
    // std::function has no specified content, hence the explicit nullptr.
    std::function<void(const QVariantMap &)> answered = std::move(m_answered);
    m_answered = nullptr;
    // Empty after closeSession() or a failed call: a Response that still arrives changes nothing.
    if (!answered)
        return;
    // 0: granted; 1: the user cancelled; 2: refused otherwise.
    if (response != 0) {
        finish(State::Unsupported);
        return;
    }
    answered(results);
}

void PortalShortcut::shortcutActivated(const QDBusObjectPath &session, const QString &id,
                                       qulonglong timestamp, const QVariantMap &options)
{
    Q_UNUSED(timestamp);
    Q_UNUSED(options);
    // The Activated signal is connected once and serves each later session, so the path is
    // compared to drop presses that belong to a closed one.
    if (m_state == State::Held && session.path() == m_session && id == ShortcutId)
        emit activated();
}

void PortalShortcut::closeSession()
{
    // Done even without a session: it abandons a CreateSession whose answer has not come yet.
    m_answered = nullptr;
    if (m_session.isEmpty())
        return;
    // Sent without waiting for an answer, so the destructor and bind() are not held up.
    m_bus.asyncCall(QDBusMessage::createMethodCall(PortalService, m_session, SessionInterface, u"Close"_s));
    // Makes a second call harmless: bind() with empty keys closes the session and then comes here
    // again through finish().
    m_session.clear();
}

void PortalShortcut::finish(State state)
{
    // Held lives only as long as its session, so that one stays open; states such as Released and
    // Unsupported have no use for it.
    if (state != State::Held && state != State::Pending)
        closeSession();
    // Set before the signal, so that a receiver asking state() gets the new value.
    m_state = state;
    emit stateChanged(m_state);
}

} // namespace pelko
