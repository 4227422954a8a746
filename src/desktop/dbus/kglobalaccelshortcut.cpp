#include "desktop/dbus/kglobalaccelshortcut.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.kde.kglobalaccel"_s;
const QString Path = u"/kglobalaccel"_s;
const QString Interface = u"org.kde.KGlobalAccel"_s;
const QString ComponentInterface = u"org.kde.kglobalaccel.Component"_s;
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

bool KGlobalAccelShortcut::registerAction()
{
    if (m_registered)
        return true;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"doRegister"_s);
    call << actionId();
    if (m_bus.call(call, QDBus::Block, TimeoutMs).type() == QDBusMessage::ErrorMessage)
        return false;
    QDBusMessage component = QDBusMessage::createMethodCall(Service, Path, Interface, u"getComponent"_s);
    component << Component;
    const QDBusMessage reply = m_bus.call(component, QDBus::Block, TimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QString componentPath = reply.arguments().first().value<QDBusObjectPath>().path();
    m_registered = m_bus.connect(Service, componentPath, ComponentInterface, u"globalShortcutPressed"_s, this,
                                 SLOT(shortcutPressed(QString, QString, qlonglong)));
    return m_registered;
}

GlobalShortcut::State KGlobalAccelShortcut::bind(const QKeySequence &keys)
{
    if (keys.isEmpty() && !m_registered)
        return setState(State::Released);
    if (!registerAction())
        return setState(State::Unsupported);
    QList<int> wanted;
    if (!keys.isEmpty())
        wanted.append(keys[0].toCombined());
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"setShortcut"_s);
    call << actionId() << QVariant::fromValue(wanted) << (SetPresent | NoAutoloading);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, TimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return setState(State::Unsupported);
    if (wanted.isEmpty())
        return setState(State::Released);
    // The keys that were set; another component's keys are left out.
    const QList<int> set = qdbus_cast<QList<int>>(reply.arguments().first());
    return setState(set.contains(wanted.first()) ? State::Held : State::Taken);
}

void KGlobalAccelShortcut::shortcutPressed(const QString &component, const QString &action,
                                           qlonglong timestamp)
{
    Q_UNUSED(timestamp);
    if (m_state == State::Held && component == Component && action == Action)
        emit activated();
}

GlobalShortcut::State KGlobalAccelShortcut::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
    return state;
}

} // namespace pelko
