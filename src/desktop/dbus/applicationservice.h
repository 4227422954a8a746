#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace pelko {

// The running copy on the session bus: it owns the name of its application id and offers
// org.freedesktop.Application at the path made from it, through which launchers, docks and
// the desktop entry's actions reach it (and through which the bus starts it, from its service
// file, when none runs). The actions are "quote", "show" and "quit"; opening files is refused.
class ApplicationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationService(const QString &appId, QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~ApplicationService() override;

    // Offers the interface, then takes the name. False, with problem() saying why, where there
    // is no session bus or another program holds the name; the program runs on without it.
    bool start();
    QString problem() const { return m_problem; }

    // "/io/github/pelko/Pelko" for "io.github.pelko.Pelko".
    static QString objectPath(const QString &appId);

    // For a copy that only sends a request: asks the copy that owns the name to run action,
    // without having the bus start one for it. True when the copy took it, also when it ended
    // before it could answer (as it does for "quit").
    static bool askRunningCopy(QDBusConnection bus, const QString &appId, const QString &action,
                               int timeoutMs);

public slots:
    // The names and signatures are those of the interface.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &name, const QVariantList &parameter,
                                     const QVariantMap &platformData);

signals:
    void activationRequested();
    void quoteRequested();
    // Carried out before the caller is answered: the settings are saved by then.
    void quitRequested();

private:
    QString m_appId;
    QDBusConnection m_bus;
    QString m_problem;
    bool m_registered = false;
    bool m_named = false;
};

} // namespace pelko
