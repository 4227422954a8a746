#pragma once

#include "platform/globalshortcut.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <functional>

namespace pelko {

// The trigger in the form of the XDG shortcuts standard that the portal takes as the
// preferred one ("CTRL+ALT+q", "LOGO+F9"); empty for keys it cannot name.
QString portalTrigger(const QKeySequence &keys);

// The global shortcuts of the desktop portal (org.freedesktop.portal.GlobalShortcuts): a
// session is created, the shortcut is bound with the keys as its preferred trigger, and the
// portal's Activated signal for it is activated(). Every answer comes later: bind() returns
// Pending, stateChanged() follows. The portal, or the user in its dialog, may choose other
// keys; a portal that binds nothing (as KDE's does for programs outside a sandbox) leaves the
// state Unsupported.
class PortalShortcut : public GlobalShortcut
{
    Q_OBJECT

public:
    explicit PortalShortcut(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~PortalShortcut() override;

    // Whether the session has a portal, running or to be started. Whether it has the
    // GlobalShortcuts interface is asked when keys are bound: without it, Unsupported.
    static bool isOffered(QDBusConnection bus = QDBusConnection::sessionBus());

    State bind(const QKeySequence &keys) override;
    State state() const override { return m_state; }
    QString backendName() const override { return QStringLiteral("portal"); }

private slots:
    void requestAnswered(uint response, const QVariantMap &results);
    void shortcutActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                           const QVariantMap &options);

private:
    // Calls a portal method that answers through a Request object; then runs answered with
    // its results, or ends with Unsupported when it fails.
    void callWithRequest(const QString &method, QList<QVariant> arguments, QVariantMap options,
                         std::function<void(const QVariantMap &)> answered);
    void askForShortcuts();
    void createSession();
    void bindShortcut();
    void closeSession();
    void finish(State state);
    void listenForResponse(const QString &path);

    QDBusConnection m_bus;
    QKeySequence m_keys;
    QString m_session;
    QString m_requestPath;
    std::function<void(const QVariantMap &)> m_answered;
    State m_state = State::Released;
    quint64 m_tokens = 0;
    quint64 m_versionQuestions = 0;
    bool m_listening = false;
    bool m_hasShortcuts = false;
};

} // namespace pelko
