#include "desktop/qt/qttray.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QIcon>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

const QString WatcherService = u"org.kde.StatusNotifierWatcher"_s;

// A StatusNotifierWatcher that answers whether a host is registered only after a second,
// or never ("silent"), as a busy or hung panel does.
class SlowWatcher : public QDBusVirtualObject
{
public:
    explicit SlowWatcher(const QString &mode)
        : m_mode(mode)
    {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != u"Get"_s)
            return false;
        if (m_mode == u"silent"_s)
            return true;
        QThread::msleep(1000);
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(m_mode == u"host"_s))));
        return true;
    }

private:
    QString m_mode;
};

int runSlowWatcher(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SlowWatcher watcher(QString::fromLocal8Bit(argv[2]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(u"/StatusNotifierWatcher"_s, &watcher) ||
        !bus.registerService(WatcherService))
        return 1;
    return app.exec();
}

} // namespace

// The question whether the session has a tray host, against a watcher that is slow to answer.
class TestTrayHostBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void slowAnswerDoesNotHoldTheProgram_data();
    void slowAnswerDoesNotHoldTheProgram();

private:
    std::unique_ptr<QProcess> m_fake;
};

void TestTrayHostBus::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (runs under dbus-run-session)");
    const QStringList activatable =
        QDBusConnection::sessionBus().interface()->activatableServiceNames().value();
    QVERIFY2(!activatable.contains(WatcherService), "a tray watcher can be started on the test bus");
}

void TestTrayHostBus::cleanup()
{
    if (m_fake) {
        m_fake->kill();
        m_fake->waitForFinished(5000);
        m_fake.reset();
    }
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(WatcherService));
}

void TestTrayHostBus::slowAnswerDoesNotHoldTheProgram_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("available");

    QTest::newRow("host registered") << u"host"_s << true;
    QTest::newRow("no host registered") << u"nohost"_s << false;
    // No answer within the time counts as no tray, so that the window is shown.
    QTest::newRow("no answer") << u"silent"_s << false;
}

void TestTrayHostBus::slowAnswerDoesNotHoldTheProgram()
{
    QFETCH(QString, mode);
    QFETCH(bool, available);

    m_fake = std::make_unique<QProcess>();
    m_fake->setProcessChannelMode(QProcess::ForwardedChannels);
    m_fake->start(QCoreApplication::applicationFilePath(), {u"--slow-watcher"_s, mode});
    QVERIFY(m_fake->waitForStarted(5000));
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(WatcherService));

    // Timers keep firing while the answer is still coming.
    int ticks = 0;
    int ticksWhenKnown = -1;
    QTimer timer;
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();

    QtTray tray{QIcon(), QIcon()};
    QSignalSpy known(&tray, &Tray::availabilityKnown);
    QSignalSpy changed(&tray, &Tray::availabilityChanged);
    connect(&tray, &Tray::availabilityKnown, this, [&] { ticksWhenKnown = ticks; });

    QVERIFY(!tray.isAvailabilityKnown());
    QVERIFY(!tray.isAvailable());
    QTRY_COMPARE_WITH_TIMEOUT(known.size(), 1, 5000);
    QVERIFY2(ticksWhenKnown >= 5, qPrintable(u"%1 ticks before the answer"_s.arg(ticksWhenKnown)));
    QVERIFY(tray.isAvailabilityKnown());
    QCOMPARE(tray.isAvailable(), available);
    // The host found tells of itself before the wait ends, so that a start into the tray
    // sees it when it decides.
    QCOMPARE(changed.size(), available ? 1 : 0);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--slow-watcher") == 0)
        return runSlowWatcher(argc, argv);
    QApplication app(argc, argv);
    TestTrayHostBus test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trayhostbus.moc"
