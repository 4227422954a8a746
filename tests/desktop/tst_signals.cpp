/*
 * Checks what SIGTERM, SIGINT and SIGHUP do, first to a SignalBridge inside the test process and
 * then to the real program. The in-process tests raise signals at themselves and read the signal
 * actions back with sigaction. The program tests start PELKO_PROGRAM with private configuration
 * and runtime folders, wait until its local socket answers, send the signal, and judge the exit
 * status and what was saved or printed. Signal actions belong to the whole process and ignored
 * ones pass to child processes, so each test must leave them at their defaults for the next.
 */
#include "desktop/signalbridge.h"
#include "settings/settingsstore.h"
#include "version.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the first test function, wherever it is defined.
    void initTestCase();
    // QTest calls a _data function before the test of the same name and then runs that test once
    // for each row.
    void bridgeDeliversInEventLoop_data();
    void bridgeDeliversInEventLoop();
    void bridgeGoneRestoresDefault();
    void ignoredSignalStaysIgnored();
    void programSavesAndEnds_data();
    void programSavesAndEnds();
    void unsavableSettingsToldOnce_data();
    void unsavableSettingsToldOnce();
};

namespace {

void addSignalRows()
{
    // The column name must match the QFETCH variable in both tests that use these rows.
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The window keys the program saves at every close.
QStringList windowKeys()
{
    QStringList keys{u"Top"_s, u"Left"_s, u"Mark"_s, u"Line"_s, u"Style"_s, u"Visible"_s, u"Tag"_s};
    for (int i = 0; i < 12; ++i)
        keys.append(u"TagData_%1"_s.arg(i));
    // Four prefixes with columns 0 to 2 give 12 keys, TagB_0 to TagS_2. With the 7 names above,
    // TagData_0 to TagData_11 and TagBR, the list holds 32 keys.
    for (const QString &prefix : {u"TagB_"_s, u"TagI_"_s, u"TagU_"_s, u"TagS_"_s}) {
        for (int column = 0; column < 3; ++column)
            keys.append(prefix + QString::number(column));
    }
    keys.append(u"TagBR"_s);
    return keys;
}

// True once the program answers a second start through its local socket: its event loop
// runs, and so does the signal bridge.
bool waitUntilRunning(const QString &runtimeDir, QProcess &program)
{
    // The literals join at compile time, so PELKO_APP_ID has to be a string literal macro.
    const QString server = runtimeDir + u"/" PELKO_APP_ID ".socket"_s;
    const QDeadlineTimer deadline(20000);
    // A program that has already ended stops the wait at once instead of using up the 20 seconds.
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        QLocalSocket socket;
        socket.connectToServer(server);
        if (socket.waitForConnected(200)) {
            socket.write("activate\n");
            socket.flush();
            // A connection alone proves little, because the kernel accepts it into the listen
            // queue before the program's event loop runs. Only an answer counts.
            if (socket.waitForReadyRead(2000) && !socket.readAll().isEmpty())
                return true;
        }
        // qWait also runs this process's event loop, which lets QProcess notice that the program
        // has ended.
        QTest::qWait(50);
    }
    return false;
}

} // namespace

void TestSignals::bridgeDeliversInEventLoop_data()
{
    addSignalRows();
}

void TestSignals::bridgeDeliversInEventLoop()
{
    QFETCH(int, signalNumber);
    SignalBridge bridge;
    // Without an active bridge the default action would apply, and the raise below would end the
    // test process itself.
    QVERIFY(bridge.isActive());
    QSignalSpy signalled(&bridge, &SignalBridge::signalled);
    // Raised twice before the event loop runs: both arrive, in the loop, not in the handler.
    QCOMPARE(::raise(signalNumber), 0);
    QCOMPARE(::raise(signalNumber), 0);
    QCOMPARE(signalled.size(), 0);
    // QTRY_COMPARE turns the event loop while it waits, which gives the bridge its chance to emit.
    QTRY_COMPARE(signalled.size(), 2);
    QCOMPARE(signalled[0][0].toInt(), signalNumber);
    QCOMPARE(signalled[1][0].toInt(), signalNumber);

    // A second bridge while one is active stays inactive rather than taking the handlers.
    SignalBridge second;
    QVERIFY(!second.isActive());
}

void TestSignals::bridgeGoneRestoresDefault()
{
    {
        SignalBridge bridge;
        QVERIFY(bridge.isActive());
    }
    struct sigaction action = {};
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        // With a null new action sigaction only reads the current one.
        QCOMPARE(::sigaction(signalNumber, nullptr, &action), 0);
        QVERIFY(action.sa_handler == SIG_DFL);
    }
    // The bridge that has gone must not block a later one from becoming active.
    SignalBridge again;
    QVERIFY(again.isActive());
}

void TestSignals::initTestCase()
{
    // A shell starts a background job with SIGINT ignored, and a program inherits what is
    // ignored, as do the programs it starts: every test begins from the usual actions.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        QCOMPARE(::sigaction(signalNumber, &standard, nullptr), 0);
}

void TestSignals::ignoredSignalStaysIgnored()
{
    // As under "nohup": SIGHUP comes in ignored and must not end the program.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    QCOMPARE(::sigaction(SIGHUP, &ignore, nullptr), 0);
    struct sigaction action = {};
    {
        SignalBridge bridge;
        QVERIFY(bridge.isActive());
        QSignalSpy signalled(&bridge, &SignalBridge::signalled);
        QCOMPARE(::sigaction(SIGHUP, nullptr, &action), 0);
        QVERIFY(action.sa_handler == SIG_IGN);
        QCOMPARE(::sigaction(SIGTERM, nullptr, &action), 0);
        // Neither ignored nor default means that the bridge's own handler is in place.
        QVERIFY(action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL);

        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(signalled.size(), 1);
        // Leaves time for a wrongly delivered SIGHUP to show up as a second emission before the
        // count is checked again.
        QTest::qWait(50);
        QCOMPARE(signalled.size(), 1);
        QCOMPARE(signalled[0][0].toInt(), SIGTERM);
    }
    // Each signal gets back what it did before the bridge.
    QCOMPARE(::sigaction(SIGHUP, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_IGN);
    QCOMPARE(::sigaction(SIGTERM, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_DFL);

    // Back to the default: a program started by a later test would inherit the ignored SIGHUP, and
    // its SIGHUP row would wait in vain for the program to end.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    QCOMPARE(::sigaction(SIGHUP, &standard, nullptr), 0);
}

void TestSignals::programSavesAndEnds_data()
{
    QTest::addColumn<int>("signalNumber");
    // How the signals are sent: 1 sends signalNumber once, 2 sends it twice, and a negative count
    // sends SIGTERM after it.
    QTest::addColumn<int>("count");
    QTest::newRow("SIGTERM") << SIGTERM << 1;
    QTest::newRow("SIGINT") << SIGINT << 1;
    QTest::newRow("SIGHUP") << SIGHUP << 1;
    // Two equal standard signals can merge while the first is pending, so the program may see one
    // or two. It has to end the same way in both cases.
    QTest::newRow("SIGTERM twice at once") << SIGTERM << 2;
    QTest::newRow("SIGINT then SIGTERM") << SIGINT << -1;
}

void TestSignals::programSavesAndEnds()
{
    QFETCH(int, signalNumber);
    QFETCH(int, count);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(u"config"_s), runtime = dir.filePath(u"runtime"_s);
    QVERIFY(QDir().mkpath(config + u"/Pelko"_s));
    QVERIFY(QDir().mkpath(runtime));
    // The XDG rules ask for a runtime folder that only its owner can use, mode 0700.
    QVERIFY(QFile::setPermissions(runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString storeFile = config + u"/Pelko/Pelko.ini"_s;
    {
        // Seeds 5 of the 32 window keys. The block closes this store before the program opens the
        // same file.
        SettingsStore store(storeFile);
        store.WriteSetting(u"Window"_s, u"Tag"_s, u"1"_s);
        store.WriteSetting(u"Window"_s, u"TagData_0"_s, u"red"_s);
        store.WriteSetting(u"Window"_s, u"TagU_1"_s, u"1"_s);
        store.WriteSetting(u"Window"_s, u"Top"_s, u"600"_s);
        store.WriteSetting(u"Window"_s, u"Left"_s, u"900"_s);
        QVERIFY(store.sync());
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PELKO_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QVERIFY(waitUntilRunning(runtime, program));

    const pid_t pid = pid_t(program.processId());
    QCOMPARE(::kill(pid, signalNumber), 0);
    if (count == 2)
        QCOMPARE(::kill(pid, signalNumber), 0);
    else if (count < 0)
        QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY(program.waitForFinished(10000));
    // A program killed by the signal's default action would report CrashExit here.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    SettingsStore store(storeFile);
    for (const QString &key : windowKeys()) {
        // The marker is the default value, so it comes back only for a key that was not saved. The
        // 27 keys that were not seeded show that the program wrote its whole window state.
        QVERIFY2(store.ReadSetting(u"Window"_s, key, u"<missing>"_s) != u"<missing>"_s, qPrintable(key));
    }
    // The seeded values must survive the round trip, which shows that the program loaded them and
    // did not save defaults over them.
    QCOMPARE(store.ReadSetting(u"Window"_s, u"Tag"_s, QString()), u"1"_s);
    QCOMPARE(store.ReadSetting(u"Window"_s, u"TagData_0"_s, QString()), u"red"_s);
    QCOMPARE(store.ReadSetting(u"Window"_s, u"TagU_1"_s, QString()), u"1"_s);
    QCOMPARE(store.ReadSetting(u"Window"_s, u"Top"_s, QString()), u"600"_s);
    QCOMPARE(store.ReadSetting(u"Window"_s, u"Left"_s, QString()), u"900"_s);
    QCOMPARE(store.ReadSetting(u"Window"_s, u"Visible"_s, QString()), u"True"_s);
    // The single-instance lock went with the program: a next start finds none.
    QVERIFY(!QFile::exists(runtime + u"/io.github.pelko.Pelko.lock"_s));
}

void TestSignals::unsavableSettingsToldOnce_data()
{
    addSignalRows();
}

void TestSignals::unsavableSettingsToldOnce()
{
    // Ended from outside with settings that cannot be saved (the configuration folder is a
    // plain file): no box that nobody may be there to close, one line on standard error, and
    // the program still ends normally.
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(u"config"_s), runtime = dir.filePath(u"runtime"_s);
    {
        QFile plain(config);
        // Opening for writing creates the file, so no Pelko folder can be made below this path.
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    // The error channel is not forwarded here, unlike in programSavesAndEnds, because its text is
    // read below.
    program.start(QStringLiteral(PELKO_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QVERIFY(waitUntilRunning(runtime, program));

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    const QString line = u"pelko: cannot save the settings to "_s + config + u"/Pelko/Pelko.ini"_s;
    // Exactly one: 0 would mean a silent loss of the settings, 2 a message repeated during the
    // shutdown.
    QVERIFY2(errors.count(line) == 1, qPrintable(errors));
    // The program must not have replaced the user's file with a folder to get its settings saved.
    QVERIFY(QFileInfo(config).isFile());
}

// Supplies main() with the application object that the event loop waits rely on.
QTEST_MAIN(TestSignals)
#include "tst_signals.moc"
