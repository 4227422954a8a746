/*
 * Binds one key combination through a chain of asynchronous calls: doRegister, getComponent, a
 * connection to the component's signal, then setShortcut. Once the registration has succeeded,
 * later bind() calls go straight to setShortcut. Each bind() raises m_request, and callService()
 * drops answers that belong to an older number, so only the newest request moves the state. State
 * changes go through setState(), which also announces them.
 */
#include "desktop/dbus/kglobalaccelshortcut.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.kde.kglobalaccel"_s;
const QString Path = u"/kglobalaccel"_s;
const QString Interface = u"org.kde.KGlobalAccel"_s;
const QString ComponentInterface = u"org.kde.kglobalaccel.Component"_s;
// Component and Action are sent in actionId() and compared again in shortcutPressed(), so both
// uses must keep the same text.
const QString Component = u"pelko"_s;
const QString Action = u"quote"_s;
constexpr int TimeoutMs = 3000;
// setShortcut's flags: the action is present, and the keys given win over those the service
// remembers from an earlier run (the program's store is where the user chose them).
constexpr uint SetPresent = 2;
constexpr uint NoAutoloading = 4;

} // namespace

KGlobalAccelShortcut::KGlobalAccelShortcut(QDBusConnection bus, QObject *parent)
    : GlobalShortcut(parent)
    , m_bus(std::move(bus))
{}

bool KGlobalAccelShortcut::isOffered(QDBusConnection bus)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(Service);
}

QStringList KGlobalAccelShortcut::actionId()
{
    return {Component, Action, u"Pelko"_s, u"クリップボードの文章に引用符をつける"_s};
}

void KGlobalAccelShortcut::callService(const QDBusMessage &call,
                                       std::function<void(const QDBusMessage &)> answered)
{
    // A later call of the same chain reads the same number, because a chain that has become old
    // stops before it sends its next call.
    const quint64 request = m_request;
    // Owned by this object, which is also the connection's context: answers still on their way are
    // dropped when it is destroyed.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, TimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, request, answered] {
        watcher->deleteLater();
        // Other keys were asked for meanwhile: their own calls carry on.
        if (request != m_request)
            return;
        answered(watcher->reply());
    });
}

GlobalShortcut::State KGlobalAccelShortcut::bind(const QKeySequence &keys)
{
    // Raised for empty keys too, so that a late answer for the former keys cannot overwrite
    // Released.
    ++m_request;
    m_keys = keys;
    // Without a registration there is nothing to undo. With one, empty keys still go to the
    // service, as an empty list, and Released follows its answer.
    if (keys.isEmpty() && !m_registered)
        return setState(State::Released);
    setState(State::Pending);
    if (m_registered)
        setShortcut();
    else
        registerAction();
    return m_state;
}

void KGlobalAccelShortcut::registerAction()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"doRegister"_s);
    call << actionId();
    callService(call, [this](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            setState(State::Unsupported);
            return;
        }
        QDBusMessage component = QDBusMessage::createMethodCall(Service, Path, Interface, u"getComponent"_s);
        component << Component;
        callService(component, [this](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                setState(State::Unsupported);
                return;
            }
            const QString componentPath = reply.arguments().first().value<QDBusObjectPath>().path();
            // Connected before the keys are set, so that no press falls in between. The flag stays
            // true from then on, which keeps later binds from connecting a second time and
            // emitting activated() twice per press.
            m_registered =
                m_bus.connect(Service, componentPath, ComponentInterface, u"globalShortcutPressed"_s, this,
                              SLOT(shortcutPressed(QString, QString, qlonglong)));
            if (m_registered)
                setShortcut();
            else
                setState(State::Unsupported);
        });
    });
}

void KGlobalAccelShortcut::setShortcut()
{
    // Only the first combination of a sequence is used, with modifiers and key in one integer:
    // Meta+F9 is 0x10000000 | 0x01000038 = 0x11000038.
    QList<int> wanted;
    if (!m_keys.isEmpty())
        wanted.append(m_keys[0].toCombined());
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"setShortcut"_s);
    call << actionId() << QVariant::fromValue(wanted) << (SetPresent | NoAutoloading);
    // wanted is captured by value, so the answer is judged against the keys that were sent.
    callService(call, [this, wanted](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            setState(State::Unsupported);
            return;
        }
        if (wanted.isEmpty()) {
            setState(State::Released);
            return;
        }
        // The keys that were set; another component's keys are left out.
        const QList<int> set = qdbus_cast<QList<int>>(reply.arguments().first());
        // If F9 was asked for and the returned list lacks it, the state is Taken.
        setState(set.contains(wanted.first()) ? State::Held : State::Taken);
    });
}

void KGlobalAccelShortcut::shortcutPressed(const QString &component, const QString &action,
                                           qlonglong timestamp)
{
    Q_UNUSED(timestamp);
    // The signal names the component and action pressed, so others are filtered out here, as are
    // presses that arrive while new keys are still Pending.
    if (m_state == State::Held && component == Component && action == Action)
        emit activated();
}

// Emits also when the state stays the same, and returns it so that bind() can end with the call.
GlobalShortcut::State KGlobalAccelShortcut::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
    return state;
}

} // namespace pelko
