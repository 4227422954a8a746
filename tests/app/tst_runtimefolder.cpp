// The private runtime folder that holds the running copy's lock and socket, and the real
// program in every start mode when there is none: XDG_RUNTIME_DIR unusable, and the folder
// in the temporary folder ($TMPDIR/runtime-<user>) taken as well.

#include "platform/paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

const QString AppId = u"io.github.pelko.Pelko"_s;
// Another user's id for folders that are not the user's own; only root can give them away.
constexpr uid_t OtherUid = 65534;

// Whether the folders of a row can be arranged here: only root can give a folder away. Another
// user's folder for XDG_RUNTIME_DIR is found on the machine; the one in the temporary folder
// has to be made.
bool canArrange(const QString &fallback)
{
    return fallback != u"other user"_s || ::geteuid() == 0;
}

QString userName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The processes that carry marker in their environment: the program and whatever it started.
QList<qint64> processesMarked(const QByteArray &marker)
{
    QList<qint64> found;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || pid == QCoreApplication::applicationPid())
            continue;
        QFile environ(u"/proc/%1/environ"_s.arg(entry));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            found.append(pid);
    }
    return found;
}

} // namespace

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chosenFolder_data();
    void chosenFolder();
    void noFolder_data();
    void noFolder();
    void everyStartModeFailsAtOnce_data();
    void everyStartModeFailsAtOnce();
    void quoteUsesTheSameFallbackAsTheCopyItStarts();

private:
    // Puts a folder (or what stands in its place) of the given kind at path: "private" (the
    // user's, 0700), "open" (0777), "other user" (another user's, 0700), "file", "missing"
    // (nothing; its parent is missing too), "absent" (nothing, but it can be made).
    void makeFolder(const QString &kind, const QString &path);
    // Sets XDG_RUNTIME_DIR to a folder of that kind, or unsets it for "unset"; TMPDIR to a
    // private temporary folder with runtime-<user> of the kind fallback.
    void arrange(const QString &environment, const QString &fallback);
    QProcessEnvironment programEnvironment() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_environmentFolder; // empty: XDG_RUNTIME_DIR unset
    QString m_fallbackFolder;
    QByteArray m_marker;
    QByteArray m_savedRuntime, m_savedTemporary;
    bool m_hadRuntime = false, m_hadTemporary = false;
};

void TestRuntimeFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_marker = "PELKO_TEST_MARK=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    m_savedTemporary = qgetenv("TMPDIR");
}

void TestRuntimeFolder::cleanup()
{
    // A copy left behind by a failed check: ended here, so that it does not outlive the test.
    for (qint64 pid : processesMarked(m_marker))
        ::kill(pid_t(pid), SIGKILL);
    m_hadRuntime ? qputenv("XDG_RUNTIME_DIR", m_savedRuntime) : qunsetenv("XDG_RUNTIME_DIR");
    m_hadTemporary ? qputenv("TMPDIR", m_savedTemporary) : qunsetenv("TMPDIR");
    m_dir.reset();
}

void TestRuntimeFolder::makeFolder(const QString &kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == u"absent"_s || kind == u"missing"_s)
        return;
    if (kind == u"file"_s) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        return;
    }
    QVERIFY(QDir().mkdir(path));
    QCOMPARE(::chmod(name.constData(), kind == u"open"_s ? 0777 : 0700), 0);
    if (kind == u"other user"_s)
        QCOMPARE(::chown(name.constData(), OtherUid, OtherUid), 0);
}

void TestRuntimeFolder::arrange(const QString &environment, const QString &fallback)
{
    m_environmentFolder.clear();
    if (environment == u"unset"_s) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        m_environmentFolder =
            m_dir->path() + (environment == u"missing"_s ? u"/gone/runtime"_s : u"/runtime"_s);
        if (environment == u"other user"_s && ::geteuid() != 0)
            m_environmentFolder = u"/usr/share"_s; // root's
        else
            makeFolder(environment, m_environmentFolder);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_environmentFolder));
    }
    const QString temporary = m_dir->path() + u"/tmp"_s;
    QVERIFY(QDir().mkdir(temporary));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    m_fallbackFolder = temporary + u"/runtime-"_s + userName();
    makeFolder(fallback, m_fallbackFolder);
}

QProcessEnvironment TestRuntimeFolder::programEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const qsizetype equals = m_marker.indexOf('=');
    environment.insert(QString::fromLatin1(m_marker.left(equals)),
                       QString::fromLatin1(m_marker.mid(equals + 1)));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    return environment;
}

void TestRuntimeFolder::chosenFolder_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<bool>("fromEnvironment");
    QTest::addColumn<bool>("notice");
    QTest::newRow("XDG_RUNTIME_DIR private") << u"private"_s << u"file"_s << true << false;
    QTest::newRow("XDG_RUNTIME_DIR absent, made") << u"absent"_s << u"file"_s << true << false;
    QTest::newRow("XDG_RUNTIME_DIR unset, fallback made") << u"unset"_s << u"absent"_s << false << false;
    QTest::newRow("XDG_RUNTIME_DIR open, fallback private") << u"open"_s << u"private"_s << false << true;
    QTest::newRow("XDG_RUNTIME_DIR another user's, fallback made")
        << u"other user"_s << u"absent"_s << false << true;
}

void TestRuntimeFolder::chosenFolder()
{
    QFETCH(QString, environment);
    QFETCH(QString, fallback);
    QFETCH(bool, fromEnvironment);
    QFETCH(bool, notice);
    if (!canArrange(fallback))
        QSKIP("giving a folder to another user needs root");
    arrange(environment, fallback);
    if (QTest::currentTestFailed())
        return;

    const RuntimeFolder folder = privateRuntimeFolder();
    QCOMPARE(folder.path, fromEnvironment ? m_environmentFolder : m_fallbackFolder);
    QCOMPARE(folder.problem, QString());
    QCOMPARE(modeOf(folder.path), 0700);
    QCOMPARE(folder.notice.isEmpty(), !notice);
    if (notice) {
        QVERIFY2(folder.notice.contains(m_environmentFolder) && folder.notice.contains(m_fallbackFolder),
                 qPrintable(folder.notice));
    }
}

void TestRuntimeFolder::noFolder_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("environmentFault");
    QTest::addColumn<QString>("fallbackFault");
    QTest::newRow("open, file") << u"open"_s << u"file"_s << u"open to others"_s << u"not a folder"_s;
    QTest::newRow("missing, open") << u"missing"_s << u"open"_s << u"cannot be made"_s << u"open to others"_s;
    QTest::newRow("file, another user's")
        << u"file"_s << u"other user"_s << u"not a folder"_s << u"not yours"_s;
    QTest::newRow("unset, another user's") << u"unset"_s << u"other user"_s << QString() << u"not yours"_s;
}

void TestRuntimeFolder::noFolder()
{
    QFETCH(QString, environment);
    QFETCH(QString, fallback);
    QFETCH(QString, environmentFault);
    QFETCH(QString, fallbackFault);
    if (!canArrange(fallback))
        QSKIP("giving a folder to another user needs root");
    arrange(environment, fallback);
    if (QTest::currentTestFailed())
        return;

    const RuntimeFolder folder = privateRuntimeFolder();
    QCOMPARE(folder.path, QString());
    const QString problem = folder.problem;
    QVERIFY2(!problem.contains(u'\n'), qPrintable(problem));
    // Each folder with its own reason, in that order.
    const qsizetype fallbackAt = problem.indexOf(m_fallbackFolder);
    QVERIFY2(problem.indexOf(fallbackFault, fallbackAt) > fallbackAt, qPrintable(problem));
    if (environmentFault.isEmpty()) {
        QVERIFY2(problem.contains(u"XDG_RUNTIME_DIR is unset"_s), qPrintable(problem));
    } else {
        const qsizetype environmentAt = problem.indexOf(m_environmentFolder);
        QVERIFY2(environmentAt >= 0 && environmentAt < fallbackAt, qPrintable(problem));
        const qsizetype faultAt = problem.indexOf(environmentFault, environmentAt);
        QVERIFY2(faultAt > environmentAt && faultAt < fallbackAt, qPrintable(problem));
    }
    // Nothing was made in the place of a folder that was missing.
    QVERIFY(!QFileInfo::exists(m_dir->path() + u"/gone"_s));
}

void TestRuntimeFolder::everyStartModeFailsAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("pelko") << QStringList() << u"open"_s << u"file"_s;
    QTest::newRow("--tray") << QStringList{u"--tray"_s} << u"missing"_s << u"open"_s;
    QTest::newRow("--show") << QStringList{u"--show"_s} << u"unset"_s << u"file"_s;
    QTest::newRow("--quote") << QStringList{u"--quote"_s} << u"open"_s << u"file"_s;
    QTest::newRow("--quote, both another user's")
        << QStringList{u"--quote"_s} << u"other user"_s << u"other user"_s;
}

void TestRuntimeFolder::everyStartModeFailsAtOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, fallback);
    if (!canArrange(fallback))
        QSKIP("giving a folder to another user needs root");
    arrange(environment, fallback);
    if (QTest::currentTestFailed())
        return;

    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(PELKO_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    // At once: not after waiting for a copy that can never answer.
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString error = QString::fromUtf8(program.readAllStandardError());
    // One line that names the folders.
    QVERIFY2(error.startsWith(u"pelko: "_s) && error.endsWith(u'\n') && error.count(u'\n') == 1,
             qPrintable(error));
    QVERIFY2(error.contains(m_fallbackFolder), qPrintable(error));
    if (!m_environmentFolder.isEmpty())
        QVERIFY2(error.contains(m_environmentFolder), qPrintable(error));

    // No copy was left behind, and none is starting: give one the time to show up.
    QTest::qWait(500);
    QCOMPARE(processesMarked(m_marker), QList<qint64>());
    QVERIFY(!QFileInfo::exists(m_fallbackFolder + u'/' + AppId + u".lock"_s));
}

void TestRuntimeFolder::quoteUsesTheSameFallbackAsTheCopyItStarts()
{
    // XDG_RUNTIME_DIR is unusable, but the folder in the temporary folder is free: pelko
    // --quote and the copy it starts both use it, so the copy is found and a second --quote
    // reaches the same copy instead of starting another.
    arrange(u"open"_s, u"absent"_s);
    if (QTest::currentTestFailed())
        return;
    for (int run = 1; run <= 2; ++run) {
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(QStringLiteral(PELKO_PROGRAM), {u"--quote"_s});
        QVERIFY(program.waitForFinished(30000));
        const QStringList lines =
            QString::fromUtf8(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        // The notice, then the running copy's answer: the offscreen clipboard is empty, and
        // the second time the copy's warning about it is still open.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(m_environmentFolder) && lines[0].contains(m_fallbackFolder),
                 qPrintable(lines[0]));
        const QString answer = run == 1 ? u"clipboard holds no text"_s : u"busy"_s;
        QVERIFY2(lines[1].contains(answer), qPrintable(lines[1]));
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(processesMarked(m_marker).size(), 1);
    }
    QCOMPARE(modeOf(m_fallbackFolder), 0700);
    QVERIFY(QFileInfo::exists(m_fallbackFolder + u'/' + AppId + u".lock"_s));
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)

#include "tst_runtimefolder.moc"
