/*
 * Puts one object and one name on the session bus so that other processes can raise, quote or quit
 * the running copy, and holds the client call a second copy uses to reach it. Nothing is offered
 * until start() is called. Incoming calls become signals, so what they cause is up to the
 * connected receivers. start() records in two flags what it obtained, and the destructor gives
 * back just that. askRunningCopy() is static and shares no state with the object, only the path
 * rule and the interface name.
 */
#include "desktop/dbus/applicationservice.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

const QString Interface = u"org.freedesktop.Application"_s;

} // namespace

ApplicationService::ApplicationService(const QString &appId, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_appId(appId)
    , m_bus(std::move(bus))
{}

ApplicationService::~ApplicationService()
{
    // The reverse order of start(): while the name can still be found, the object behind it is
    // there.
    if (m_named)
        m_bus.unregisterService(m_appId);
    if (m_registered)
        m_bus.unregisterObject(objectPath(m_appId));
}

QString ApplicationService::objectPath(const QString &appId)
{
    // "org.example.my-app" becomes "/org/example/my_app": a bus name may contain a hyphen, an
    // object path may not.
    QString path = u'/' + appId;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

bool ApplicationService::start()
{
    if (!m_bus.isConnected()) {
        m_problem = u"no session bus: launchers reach Pelko through its socket only"_s;
        return false;
    }
    // The object first: a launcher's call that started this copy is delivered as soon as
    // the name is taken.
    m_registered =
        m_bus.registerObject(objectPath(m_appId), Interface, this, QDBusConnection::ExportScriptableSlots);
    if (!m_registered) {
        m_problem = u"cannot offer %1 on the session bus"_s.arg(Interface);
        return false;
    }
    QDBusConnectionInterface *daemon = m_bus.interface();
    // DontQueueService turns a name already held into an immediate refusal instead of a place in
    // the queue; DontAllowReplacement keeps a later claimant from taking the name over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        daemon ? daemon->registerService(m_appId, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement)
               : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>();
    m_named = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    // The object stays registered when the name is refused; m_registered is still true, so the
    // destructor removes it.
    if (!m_named) {
        m_problem = u"the name %1 on the session bus is held by another program"_s.arg(m_appId);
        return false;
    }
    return true;
}

void ApplicationService::Activate(const QVariantMap &platformData)
{
    Q_UNUSED(platformData);
    emit activationRequested();
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &platformData)
{
    Q_UNUSED(uris);
    Q_UNUSED(platformData);
    // An error reply needs the message being handled, which exists only during a call from the
    // bus, not when the slot is called directly.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, u"Pelko opens no files"_s);
}

void ApplicationService::ActivateAction(const QString &name, const QVariantList &parameter,
                                        const QVariantMap &platformData)
{
    Q_UNUSED(platformData);
    // Checked before the name, so an unknown action with a parameter gets the parameter error.
    if (!parameter.isEmpty()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, u"the action %1 takes no parameter"_s.arg(name));
        return;
    }
    // The bus reply goes out after this slot returns, so directly connected receivers have
    // finished by then.
    if (name == u"quote"_s)
        emit quoteRequested();
    else if (name == u"show"_s)
        emit activationRequested();
    else if (name == u"quit"_s)
        emit quitRequested();
    else if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, u"no action %1"_s.arg(name));
}

bool ApplicationService::askRunningCopy(QDBusConnection bus, const QString &appId, const QString &action,
                                        int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(appId, objectPath(appId), Interface, u"ActivateAction"_s);
    // Asking a copy that does not run must not start one.
    call.setAutoStartService(false);
    call << action << QVariantList() << QVariantMap();
    // Block runs no event loop: the calling thread stands still until a reply, an error or the
    // timeout.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // NoReply is also what a timeout gives, so below it counts as success only when the name has
    // left the bus too.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // The copy ended before its answer went out.
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s &&
           !bus.interface()->isServiceRegistered(appId).value();
}

} // namespace pelko
