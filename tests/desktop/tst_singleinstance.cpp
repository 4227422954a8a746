// One running copy per user: the lock file and local socket of SingleInstance, checked with
// real processes (this program started again with --instance plays the other copy), and the
// main window's bringToFront, which a second start calls.

#include "desktop/singleinstance.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

const QString AppId = u"io.github.pelko.Pelko"_s;

// The other copy: --instance FOLDER NAME TIMEOUT_MS. Prints its role; a primary copy then
// prints "activated" for every request and runs until it is killed.
int runInstance(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SingleInstance instance(args.value(3), args.value(2));
    QObject::connect(&instance, &SingleInstance::activationRequested, [] {
        std::fputs("activated\n", stdout);
        std::fflush(stdout);
    });
    const SingleInstance::Role role = instance.start(args.value(4).toInt());
    static const char *const names[] = {"primary", "secondary", "unanswered", "unguarded"};
    std::printf("%s\n", names[int(role)]);
    std::fflush(stdout);
    switch (role) {
    case SingleInstance::Role::Primary:
        return app.exec();
    case SingleInstance::Role::Secondary:
        return 0;
    case SingleInstance::Role::Unanswered:
        return 1;
    case SingleInstance::Role::Unguarded:
        return 3;
    }
    return 4;
}

// A copy that only asks: --ask FOLDER NAME CONNECT_MS ANSWER_MS sends the quote request and
// prints "running" or "not running" (isRunning() before it asks), then how the request went.
int runAsker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SingleInstance instance(args.value(3), args.value(2));
    std::printf("%s\n", instance.isRunning() ? "running" : "not running");
    const SingleInstance::Reply reply =
        instance.send(SingleInstance::quoteMessage(), args.value(4).toInt(), args.value(5).toInt());
    switch (reply.status) {
    case SingleInstance::Reply::Status::Answered:
        std::printf("answered %s\n", reply.line.constData());
        break;
    case SingleInstance::Reply::Status::NotListening:
        std::printf("not listening\n");
        break;
    case SingleInstance::Reply::Status::NoAnswer:
        std::printf("no answer\n");
        break;
    }
    return 0;
}

// A socket file with nothing listening on it, as a crash leaves it.
bool makeDeadSocketFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo(path).exists();
}

// The inode of a file, 0 when there is none: a socket file put back in place has another one.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Connections to a local socket that say nothing, as a burst of clients opens them.
class SilentClients
{
public:
    SilentClients(const QString &path, int count)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const QDeadlineTimer deadline(5000);
        for (int i = 0; i < count; ++i) {
            for (;;) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    return;
                if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                    m_fds.push_back(fd);
                    break;
                }
                const int error = errno;
                ::close(fd);
                // A full queue: the server has not taken the earlier ones yet.
                if (error == EAGAIN && !deadline.hasExpired()) {
                    QThread::usleep(500);
                    continue;
                }
                break;
            }
        }
    }
    ~SilentClients() { closeAll(); }

    int connected() const { return int(m_fds.size()); }
    // How many the server has not hung up on.
    int stillConnected() const
    {
        int count = 0;
        for (int fd : m_fds) {
            char byte;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                ++count;
        }
        return count;
    }
    void closeAll()
    {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }

private:
    std::vector<int> m_fds;
};

bool writeFile(const QString &path, const QByteArray &data, const QDateTime &modified = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    if (modified.isValid() && !file.setFileTime(modified, QFileDevice::FileModificationTime))
        return false;
    return true;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filesInTheRuntimeFolder();
    void secondCopyActivatesTheFirst();
    void firstCopyInAnotherProcess();
    void takesOverAfterSigkill();
    void staleLeftovers_data();
    void staleLeftovers();
    void liveLockIsNeverTakenOver();
    void stoppedCopyIsUnanswered();
    void waitsForACopyThatIsStarting();
    void takesOverFromACopyThatEnds();
    void otherMessagesDoNothing();
    void unguardedWithoutFolder();
    void longFolderPath_data();
    void longFolderPath();
    void quoteRequestIsAnsweredWhenDone();
    void quoteAnswerToAClientThatHasGone();
    void askingWithNobodyListening();
    void askingWaitsForACopyThatIsStarting();
    void oldCopyGetsTheRequestOnce();
    void burstOfSilentClients_data();
    void burstOfSilentClients();

    void bringToFrontFromTray();
    void bringToFrontWhenShown();
    void bringToFrontWhenMinimized();
    void bringToFrontAfterShutDown();

private:
    // Runs the asking copy to its end, keeping this process's event loop turning; its output.
    QByteArray runAsker(int connectMs, int answerMs);
    // Starts the other copy; with a role given, waits for it to print that role. openFiles: its
    // limit of open files, when not 0.
    bool startOther(QProcess &process, const QByteArray &role = {}, int timeoutMs = 3000, int openFiles = 0);
    // Runs the other copy to its end; its role and exit status.
    std::pair<QByteArray, int> runOther(int timeoutMs = 3000);
    static bool waitForLine(QProcess &process, const QByteArray &line, int ms = 5000);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestSingleInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->path();
}

void TestSingleInstance::cleanup()
{
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            ::kill(pid_t(process->processId()), SIGCONT);
            process->kill();
            process->waitForFinished(3000);
        }
    }
    m_processes.clear();
    m_dir.reset();
}

bool TestSingleInstance::waitForLine(QProcess &process, const QByteArray &line, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

bool TestSingleInstance::startOther(QProcess &process, const QByteArray &role, int timeoutMs, int openFiles)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (openFiles > 0) {
        process.setChildProcessModifier([openFiles] {
            const rlimit limit{rlim_t(openFiles), rlim_t(openFiles)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    process.start(QCoreApplication::applicationFilePath(),
                  {u"--instance"_s, m_folder, AppId, QString::number(timeoutMs)});
    if (!process.waitForStarted(5000))
        return false;
    return role.isEmpty() || waitForLine(process, role, timeoutMs + 5000);
}

std::pair<QByteArray, int> TestSingleInstance::runOther(int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {u"--instance"_s, m_folder, AppId, QString::number(timeoutMs)});
    // This process may be the primary copy: keep its event loop turning while waiting.
    QDeadlineTimer deadline(timeoutMs + 10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {"(did not end)", -1};
    }
    return {process.readAllStandardOutput().trimmed(), process.exitCode()};
}

QByteArray TestSingleInstance::runAsker(int connectMs, int answerMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {u"--ask"_s, m_folder, AppId, QString::number(connectMs), QString::number(answerMs)});
    QDeadlineTimer deadline(connectMs + answerMs + 10000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return "(did not end)";
    }
    return process.readAllStandardOutput().trimmed();
}

void TestSingleInstance::filesInTheRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY(!runtime.isEmpty());
    QString lockFile, socketFile;
    {
        SingleInstance instance(AppId);
        QCOMPARE(instance.lockFileName(), runtime + u'/' + AppId + u".lock"_s);
        QCOMPARE(instance.serverName(), runtime + u'/' + AppId + u".socket"_s);
        QCOMPARE(instance.start(), SingleInstance::Role::Primary);
        QCOMPARE(instance.problem(), QString());
        lockFile = instance.lockFileName();
        socketFile = instance.serverName();
        QVERIFY(QFileInfo::exists(lockFile));
        QVERIFY(QFileInfo::exists(socketFile));
        // Nobody but the user may talk to the running copy.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(socketFile).permissions() & others, QFile::Permissions());
    }
    // A copy that ends normally leaves nothing behind.
    QVERIFY(!QFileInfo::exists(lockFile));
    QVERIFY(!QFileInfo::exists(socketFile));
}

void TestSingleInstance::secondCopyActivatesTheFirst()
{
    SingleInstance first(AppId, m_folder);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.start(), SingleInstance::Role::Primary);

    for (int run = 1; run <= 3; ++run) {
        const auto [role, status] = runOther();
        QCOMPARE(role, "secondary");
        QCOMPARE(status, 0);
        QTRY_COMPARE(activated.size(), run);
    }
}

void TestSingleInstance::firstCopyInAnotherProcess()
{
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, "primary"));

    SingleInstance second(AppId, m_folder);
    QSignalSpy activated(&second, &SingleInstance::activationRequested);
    QCOMPARE(second.start(), SingleInstance::Role::Secondary);
    QVERIFY(waitForLine(other, "activated"));
    QCOMPARE(other.state(), QProcess::Running);
    QCOMPARE(activated.size(), 0);
}

void TestSingleInstance::takesOverAfterSigkill()
{
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, "primary"));
    const qint64 deadPid = other.processId();
    other.kill();
    QVERIFY(other.waitForFinished(5000));

    SingleInstance next(AppId, m_folder);
    // The crash left both files behind.
    QVERIFY(QFileInfo::exists(next.lockFileName()));
    QVERIFY(QFileInfo::exists(next.serverName()));
    qint64 pid = 0;
    QString host, app;
    QVERIFY(QLockFile(next.lockFileName()).getLockInfo(&pid, &host, &app));
    QCOMPARE(pid, deadPid);

    QSignalSpy activated(&next, &SingleInstance::activationRequested);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(next.start(), SingleInstance::Role::Primary);
    // Taken over at once, without waiting for a time-out.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(next.problem(), QString());
    QVERIFY(QLockFile(next.lockFileName()).getLockInfo(&pid, &host, &app));
    QCOMPARE(pid, QCoreApplication::applicationPid());

    const auto [role, status] = runOther();
    QCOMPARE(role, "secondary");
    QCOMPARE(status, 0);
    QTRY_COMPARE(activated.size(), 1);
}

void TestSingleInstance::staleLeftovers_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::newRow("lock of a process that has ended, socket file") << u"dead pid"_s;
    QTest::newRow("lock whose process id now belongs to another program") << u"reused pid"_s;
    QTest::newRow("empty lock file an hour old, socket file") << u"empty lock"_s;
    QTest::newRow("socket file only") << u"socket only"_s;
}

void TestSingleInstance::staleLeftovers()
{
    QFETCH(QString, leftover);
    SingleInstance instance(AppId, m_folder);
    const QString lockFile = instance.lockFileName();

    QProcess sleeper;
    if (leftover == u"dead pid"_s || leftover == u"reused pid"_s) {
        sleeper.start(u"sleep"_s, {u"30"_s});
        QVERIFY(sleeper.waitForStarted());
        const QByteArray pid = QByteArray::number(sleeper.processId());
        if (leftover == u"dead pid"_s) {
            sleeper.kill();
            QVERIFY(sleeper.waitForFinished());
        }
        QVERIFY(writeFile(lockFile, pid + "\npelko\n" + QSysInfo::machineHostName().toUtf8() + '\n'));
    } else if (leftover == u"empty lock"_s) {
        QVERIFY(writeFile(lockFile, {}, QDateTime::currentDateTime().addSecs(-3600)));
    }
    QVERIFY(makeDeadSocketFile(instance.serverName()));

    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    QCOMPARE(instance.start(1000), SingleInstance::Role::Primary);
    QCOMPARE(instance.problem(), QString());
    const auto [role, status] = runOther();
    QCOMPARE(role, "secondary");
    QCOMPARE(status, 0);
    QTRY_COMPARE(activated.size(), 1);

    if (sleeper.state() != QProcess::NotRunning) {
        sleeper.kill();
        sleeper.waitForFinished();
    }
}

void TestSingleInstance::liveLockIsNeverTakenOver()
{
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, "primary"));
    // A program that runs for days has an old lock; its age must not make it stale.
    SingleInstance second(AppId, m_folder);
    QFile lock(second.lockFileName());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    lock.close();

    QCOMPARE(second.start(), SingleInstance::Role::Secondary);
    QVERIFY(waitForLine(other, "activated"));
    const auto [role, status] = runOther();
    QCOMPARE(role, "secondary");
    QCOMPARE(status, 0);
    QVERIFY(waitForLine(other, "activated"));
}

void TestSingleInstance::stoppedCopyIsUnanswered()
{
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, "primary"));
    QCOMPARE(::kill(pid_t(other.processId()), SIGSTOP), 0);

    // The frozen copy's socket still accepts connections, but nobody answers: no second
    // copy is started beside it, and the caller hears why.
    SingleInstance second(AppId, m_folder);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(second.start(700), SingleInstance::Role::Unanswered);
    QVERIFY(clock.elapsed() >= 650);
    QVERIFY(second.problem().contains(second.lockFileName()));

    QCOMPARE(::kill(pid_t(other.processId()), SIGCONT), 0);
    // Once it runs again it answers, also the request sent while it was stopped.
    QVERIFY(waitForLine(other, "activated"));
}

void TestSingleInstance::waitsForACopyThatIsStarting()
{
    // A copy that holds the lock but does not listen yet.
    QLockFile lock(m_folder + u'/' + AppId + u".lock"_s);
    QVERIFY(lock.tryLock(0));
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, {}, 5000));
    QTest::qWait(300);
    QCOMPARE(other.state(), QProcess::Running);

    QLocalServer server;
    QVERIFY(server.listen(m_folder + u'/' + AppId + u".socket"_s));
    QVERIFY(server.waitForNewConnection(5000));
    QLocalSocket *client = server.nextPendingConnection();
    QVERIFY(client);
    QTRY_VERIFY(client->canReadLine());
    QCOMPARE(client->readLine(), SingleInstance::activateMessage());
    client->write(SingleInstance::acknowledgement());
    client->flush();
    QVERIFY(other.waitForFinished(5000));
    QCOMPARE(other.readAllStandardOutput().trimmed(), "secondary");
    QCOMPARE(other.exitCode(), 0);
}

void TestSingleInstance::takesOverFromACopyThatEnds()
{
    // The running copy ends while a second one is starting: the second one must not give
    // up as unanswered but become the running copy itself.
    auto lock = std::make_unique<QLockFile>(m_folder + u'/' + AppId + u".lock"_s);
    QVERIFY(lock->tryLock(0));
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, {}, 5000));
    QTest::qWait(300);
    QCOMPARE(other.state(), QProcess::Running);
    lock.reset();
    QVERIFY(waitForLine(other, "primary"));
}

void TestSingleInstance::otherMessagesDoNothing()
{
    SingleInstance first(AppId, m_folder);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.start(), SingleInstance::Role::Primary);

    const QList<QByteArray> messages{"hello\n", "activate now\n", QByteArray(200, 'a')};
    for (const QByteArray &message : messages) {
        QLocalSocket socket;
        socket.connectToServer(first.serverName());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(message);
        socket.flush();
        // The running copy hangs up without an answer.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.readAll(), QByteArray());
    }
    QCOMPARE(activated.size(), 0);

    const auto [role, status] = runOther();
    QCOMPARE(role, "secondary");
    QCOMPARE(status, 0);
    QTRY_COMPARE(activated.size(), 1);
}

void TestSingleInstance::unguardedWithoutFolder()
{
    SingleInstance instance(AppId, m_folder + u"/missing"_s);
    QCOMPARE(instance.start(500), SingleInstance::Role::Unguarded);
    QVERIFY(!instance.problem().isEmpty());
}

void TestSingleInstance::longFolderPath_data()
{
    QTest::addColumn<int>("length");
    // The socket file's path in bytes. A socket address holds 108 bytes with the terminator.
    QTest::newRow("longest path an address holds") << 107;
    QTest::newRow("one byte past what an address holds") << 108;
    QTest::newRow("far past what an address holds") << 300;
}

void TestSingleInstance::longFolderPath()
{
    QFETCH(int, length);
    const QString fileName = AppId + u".socket"_s;
    // Folders below the temporary one, so that FOLDER/NAME.socket is length bytes long.
    QString folder = m_folder;
    const qsizetype wanted = length - 1 - fileName.size();
    if (folder.size() + 2 > wanted)
        QSKIP("the temporary folder's path is longer than this case needs");
    while (folder.size() < wanted) {
        const qsizetype room = wanted - folder.size() - 1;
        // A name longer than 100 would leave less than the 2 the next one needs.
        const qsizetype piece = room > 200 ? 100 : room;
        folder += u'/' + QString(piece, u'd');
        QVERIFY(QDir().mkdir(folder));
    }
    m_folder = folder;

    QString socketFile;
    {
        SingleInstance first(AppId, m_folder);
        socketFile = first.serverName();
        QCOMPARE(QFile::encodeName(socketFile).size(), length);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        connect(&first, &SingleInstance::quoteRequested, this,
                [](const SingleInstance::Answer &answer) { answer("quoted"); });
        QCOMPARE(first.start(), SingleInstance::Role::Primary);
        QCOMPARE(first.problem(), QString());
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(socketFile).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));

        const auto [role, status] = runOther();
        QCOMPARE(role, "secondary");
        QCOMPARE(status, 0);
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(runAsker(2000, 5000), "running\nanswered quoted");
    }
    QVERIFY(!QFileInfo::exists(socketFile));
}

void TestSingleInstance::quoteRequestIsAnsweredWhenDone()
{
    SingleInstance first(AppId, m_folder);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    int requests = 0;
    // The outcome is known a while after the request, as after the tray icon's flash.
    connect(&first, &SingleInstance::quoteRequested, this, [&requests](const SingleInstance::Answer &answer) {
        ++requests;
        QTimer::singleShot(300, [answer] { answer("quoted"); });
    });
    QCOMPARE(first.start(), SingleInstance::Role::Primary);

    QCOMPARE(runAsker(2000, 5000), "running\nanswered quoted");
    QCOMPARE(requests, 1);
    QCOMPARE(activated.size(), 0);
    // A bare second start still only brings the copy to the front.
    const auto [role, status] = runOther();
    QCOMPARE(role, "secondary");
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(requests, 1);
}

void TestSingleInstance::quoteAnswerToAClientThatHasGone()
{
    SingleInstance first(AppId, m_folder);
    QList<SingleInstance::Answer> answers;
    connect(&first, &SingleInstance::quoteRequested, this,
            [&answers](const SingleInstance::Answer &answer) { answers.append(answer); });
    QCOMPARE(first.start(), SingleInstance::Role::Primary);

    // The asker gives up after half a second; the answer comes later and goes nowhere.
    QCOMPARE(runAsker(2000, 500), "running\nno answer");
    QCOMPARE(answers.size(), 1);
    QTest::qWait(100);
    answers.first()("quoted");
    answers.first()("quoted");
    // The copy goes on serving.
    QCOMPARE(runOther().first, "secondary");
}

void TestSingleInstance::askingWithNobodyListening()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runAsker(400, 1000), "not running\nnot listening");
    QVERIFY(clock.elapsed() >= 400);
}

void TestSingleInstance::askingWaitsForACopyThatIsStarting()
{
    SingleInstance first(AppId, m_folder);
    connect(&first, &SingleInstance::quoteRequested, this,
            [](const SingleInstance::Answer &answer) { answer("empty-clipboard"); });
    // The copy takes the lock and starts listening only after the asker has begun trying.
    QTimer::singleShot(700, this, [&first] { QCOMPARE(first.start(), SingleInstance::Role::Primary); });
    QCOMPARE(runAsker(5000, 5000), "not running\nanswered empty-clipboard");
}

void TestSingleInstance::oldCopyGetsTheRequestOnce()
{
    // A copy of an earlier version reads the line, does not know it and hangs up: the asker
    // must not send it again.
    QLocalServer server;
    QVERIFY(server.listen(m_folder + u'/' + AppId + u".socket"_s));
    QByteArrayList received;
    connect(&server, &QLocalServer::newConnection, this, [&] {
        QLocalSocket *socket = server.nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, socket, [&received, socket] {
            if (!socket->canReadLine())
                return;
            received.append(socket->readLine());
            socket->disconnectFromServer();
        });
    });
    QCOMPARE(runAsker(2000, 2000), "not running\nno answer");
    QCOMPARE(received, QByteArrayList{"quote\n"});
}

void TestSingleInstance::burstOfSilentClients_data()
{
    QTest::addColumn<int>("openFiles");
    QTest::addColumn<int>("clients");
    // More clients than the running copy has descriptors: accepting fails with EMFILE.
    QTest::newRow("past the open-file limit") << 24 << 200;
    // Descriptors enough for a few dozen clients, but not for all of them.
    QTest::newRow("more than are served at once") << 64 << 200;
}

void TestSingleInstance::burstOfSilentClients()
{
    QFETCH(int, openFiles);
    QFETCH(int, clients);
    auto &other = *m_processes.emplace_back(std::make_unique<QProcess>());
    QVERIFY(startOther(other, "primary", 3000, openFiles));
    const QString socketFile = m_folder + u'/' + AppId + u".socket"_s;
    const ino_t socketInode = inodeOf(socketFile);
    QVERIFY(socketInode != 0);

    {
        SilentClients burst(socketFile, clients);
        QCOMPARE(burst.connected(), clients);
        // A few are served; the running copy hangs up on the rest at once instead of letting
        // them use up its descriptors.
        QTRY_VERIFY2(burst.stillConnected() <= SingleInstance::MaxClients,
                     qPrintable(u"%1 connections held"_s.arg(burst.stillConnected())));
        // The socket was never given up: the same file all along.
        QCOMPARE(inodeOf(socketFile), socketInode);
        QCOMPARE(other.state(), QProcess::Running);
    }

    // Once the burst is over, a later copy reaches the running one as before.
    SingleInstance second(AppId, m_folder);
    QCOMPARE(second.start(), SingleInstance::Role::Secondary);
    QVERIFY(waitForLine(other, "activated"));
    QCOMPARE(inodeOf(socketFile), socketInode);
}

void TestSingleInstance::bringToFrontFromTray()
{
    WindowFixture f;
    f.write({u"Window/Visible=False"_s});
    frmMAIN &w = f.start();
    QVERIFY(w.isInTray());
    f.tray.calls.clear();

    w.bringToFront();

    QCOMPARE(f.tray.calls, QStringList{u"remove"_s});
    QVERIFY(!f.tray.shown);
    QVERIFY(w.isVisible());
    QCOMPARE(w.focusWidget(), f.child<QWidget>(u"cmdDO"_s));
}

void TestSingleInstance::bringToFrontWhenShown()
{
    WindowFixture f;
    frmMAIN &w = f.start();
    QVERIFY(w.isVisible());
    auto *other = f.child<QWidget>(u"cmbMAIN"_s);
    other->setFocus();
    f.tray.calls.clear();

    w.bringToFront();

    QVERIFY(w.isVisible());
    QVERIFY(f.tray.calls.isEmpty());
    // The user's place in the window is kept.
    QCOMPARE(w.focusWidget(), other);
}

void TestSingleInstance::bringToFrontWhenMinimized()
{
    WindowFixture f;
    frmMAIN &w = f.start();
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());

    w.bringToFront();

    QTRY_VERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
}

void TestSingleInstance::bringToFrontAfterShutDown()
{
    WindowFixture f;
    f.write({u"Window/Visible=False"_s});
    frmMAIN &w = f.start();
    w.shutDown();
    f.tray.calls.clear();

    w.bringToFront();

    QVERIFY(w.isHidden());
    QVERIFY(f.tray.calls.isEmpty());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--ask") == 0)
        return runAsker(argc, argv);
    QApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
