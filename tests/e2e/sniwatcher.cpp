// A StatusNotifierWatcher that is its own host, for the end-to-end tests: it owns
// org.kde.StatusNotifierWatcher on the session bus, keeps the items that register and
// forgets those whose owner leaves the bus, as a panel's tray does. Ended with SIGTERM it
// leaves the bus at once, as a crashed panel does.
//
//   pelko-sni-watcher

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <csignal>
#include <cstdio>

class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    StatusNotifierWatcher()
        : m_owners(QString(), QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration)
    {
        connect(&m_owners, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &service) {
            for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
                if (m_items[i].startsWith(service + QLatin1Char('/'))) {
                    const QString item = m_items.takeAt(i);
                    emit StatusNotifierItemUnregistered(item);
                }
            }
            m_owners.removeWatchedService(service);
        });
    }

    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &serviceOrPath)
    {
        // An item names its bus name, or only its object path on the caller's connection.
        const QString sender = message().service();
        QString service = serviceOrPath.startsWith(QLatin1Char('/')) ? sender : serviceOrPath;
        const QString path = serviceOrPath.startsWith(QLatin1Char('/'))
                                 ? serviceOrPath
                                 : QStringLiteral("/StatusNotifierItem");
        // A well-known name is kept under the owner's unique name, as the hosts call it.
        if (!service.startsWith(QLatin1Char(':')))
            service = sender;
        const QString item = service + path;
        if (!m_items.contains(item)) {
            m_items.append(item);
            m_owners.addWatchedService(service);
            emit StatusNotifierItemRegistered(item);
        }
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QStringList m_items;
    QDBusServiceWatcher m_owners;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    QDBusConnection bus = QDBusConnection::sessionBus();
    StatusNotifierWatcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "pelko-sni-watcher: cannot own org.kde.StatusNotifierWatcher: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    emit watcher.StatusNotifierHostRegistered();
    return app.exec();
}

#include "sniwatcher.moc"
