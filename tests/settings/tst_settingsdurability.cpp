#include "settings/settingsstore.h"
#include "settingsgenerations.h"
#include "support/filebytes.h"
#include "support/nonregularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelko;
using pelko::test::fileBytes;
using pelko::test::writeBytes;
using namespace Qt::StringLiterals;

class TestSettingsDurability : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLeavesOldOrNewGeneration();
    void simultaneousSavesLoseNoKey();
    void sameSizeSaveInTheSameClockTick();
    void lockLeftByKilledWriter_data();
    void lockLeftByKilledWriter();
    void lockHeldByASlowSave_data();
    void lockHeldByASlowSave();

    void brokenFileIsKeptAside_data();
    void brokenFileIsKeptAside();
    void handEditedFileIsRead_data();
    void handEditedFileIsRead();
    void brokenNameTakenGetsATimestamp();
    void fileChangedWhileOpen_data();
    void fileChangedWhileOpen();

    void unwritableFolder_data();
    void unwritableFolder();
    void syncReportsEachAttempt();
    void fullDiskKeepsFileAndChanges_data();
    void fullDiskKeepsFileAndChanges();
    void fileTooLargeIsNotSaved();
    void saveKeepsModeAndLink_data();
    void saveKeepsModeAndLink();
    void notARegularFileIsNeverReplaced_data();
    void notARegularFileIsNeverReplaced();
};

namespace {

const QString writer = QStringLiteral(PELKO_SETTINGS_WRITER);

// Runs the writer to its end; -1 when it crashed or did not end in time.
int runWriter(const QStringList &args, int timeoutMs = 30000)
{
    QProcess process;
    process.start(writer, args);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitCode();
}

// Reads one entry through a private copy of the file, so that no view of the file cached in
// this process answers.
QString readThroughCopy(const QString &file, const QString &section, const QString &key)
{
    static int copies = 0;
    const QString copy = file + u".copy%1"_s.arg(++copies);
    if (!QFile::copy(file, copy))
        return u"<no file>"_s;
    QString value;
    {
        const SettingsStore store(copy);
        value = store.ReadSetting(section, key, u"<absent>"_s);
    }
    QFile::remove(copy);
    return value;
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

// The files a writer may leave beside the settings file when it is killed.
struct Leftovers
{
    QStringList locks;        // the store's, QSettings' and QLockFile's removal locks
    QStringList emptyLocks;   // killed before the process id was written
    QStringList partialSaves; // a save's new file, not yet in the old one's place
};

Leftovers leftoversIn(const QString &folder)
{
    Leftovers found;
    for (const QString &name : folderEntries(folder)) {
        if (name == u"Pelko.ini" || name == u"tmp")
            continue;
        if (name.endsWith(u".lock") || name.endsWith(u".rmlock")) {
            found.locks.append(name);
            if (QFileInfo(folder + u'/' + name).size() == 0)
                found.emptyLocks.append(name);
        } else {
            found.partialSaves.append(name);
        }
    }
    return found;
}

// For the length of a scope, no file of this process may grow beyond `bytes`: a write past it
// fails as on a full disk (with EFBIG instead of ENOSPC). SIGXFSZ, which would end the process,
// is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = rlim_t(bytes);
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};

} // namespace

// A writer saves whole generations one after another and is killed at a random moment; the
// file must then hold one whole generation, the last one reported as synced or the next.
void TestSettingsDurability::killedWriterLeavesOldOrNewGeneration()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QCOMPARE(runWriter({u"generations"_s, file, u"0"_s, u"0"_s}), 0);
    // The store reads a file it has not seen through a copy in the temporary folder; a writer
    // killed at that moment leaves the copy there.
    const QString tempFolder = dir.filePath(u"tmp"_s);
    QVERIFY(QDir().mkdir(tempFolder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, tempFolder);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    // Kills fall anywhere from the start to about the seventh save: on starting, on opening the
    // store and on every step of a save. A writer that starts and saves five generations tells
    // how long that is on this machine (about 40 ms here, more under the sanitizers).
    QElapsedTimer calibration;
    calibration.start();
    QCOMPARE(runWriter({u"generations"_s, file, u"1"_s, u"5"_s}), 0);
    const int longestDelayUs = int(calibration.nsecsElapsed() / 1000) * 3 / 2;
    qInfo("kills up to %d ms after the start", longestDelayUs / 1000);
    const int iterations = 500;
    qint64 next = 6;
    int killedAfterSync = 0, newerThanReported = 0, leftLocks = 0, leftEmptyLocks = 0;
    QStringList partialSaves;
    qint64 slowestNextWriterMs = 0;
    for (int i = 0; i < iterations; ++i) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(writer, {u"generations"_s, file, QString::number(next)});
        QVERIFY(process.waitForStarted());
        QThread::usleep(random.bounded(longestDelayUs));
        process.kill();
        QVERIFY(process.waitForFinished());

        qint64 lastSynced = next - 1;
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                lastSynced = line.toLongLong();
        }
        if (lastSynced >= next)
            ++killedAfterSync;

        const QString copy = dir.filePath(u"check.ini"_s);
        QFile::remove(copy);
        QVERIFY(QFile::copy(file, copy));
        qint64 found = -1;
        {
            const SettingsStore store(copy);
            QVERIFY2(store.recoveredBrokenFile().isEmpty(), qPrintable(u"iteration %1: unreadable"_s.arg(i)));
            found = generations::find(store);
            QVERIFY2(found == lastSynced || found == lastSynced + 1,
                     qPrintable(u"iteration %1: generation %2 after %3 was synced"_s.arg(i).arg(found).arg(
                         lastSynced)));
            const QString mismatch = generations::mismatch(store, found);
            QVERIFY2(mismatch.isEmpty(), qPrintable(u"iteration %1: %2"_s.arg(i).arg(mismatch)));
        }
        QVERIFY(QFile::remove(copy));
        if (found == lastSynced + 1)
            ++newerThanReported;
        next = found + 1;

        const Leftovers left = leftoversIn(dir.path());
        for (const QString &name : left.partialSaves) {
            // A save that did not finish, under a name of its own; it is never read.
            if (!partialSaves.contains(name))
                partialSaves.append(name);
        }
        if (!left.locks.isEmpty()) {
            // The next writer gets past what the killed one left, long before the 30 seconds
            // after which QLockFile gives up on a lock whose owner it cannot tell.
            leftLocks += left.locks.size();
            leftEmptyLocks += left.emptyLocks.size();
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(runWriter({u"generations"_s, file, QString::number(next), QString::number(next)}, 10000),
                     0);
            slowestNextWriterMs = std::max(slowestNextWriterMs, timer.elapsed());
            ++next;
            const Leftovers after = leftoversIn(dir.path());
            QVERIFY2(after.locks.isEmpty(), qPrintable(after.locks.join(u", "_s)));
            // Nor does what the killed writer left of its save stay.
            QVERIFY2(after.partialSaves.isEmpty(), qPrintable(after.partialSaves.join(u", "_s)));
        }
    }
    qInfo("%d kills: %d after a sync, %d with the next generation saved but not reported", iterations,
          killedAfterSync, newerThanReported);
    qInfo("%d locks left (%d empty), the next writer took at most %lld ms; %d unfinished saves and %d "
          "copies left",
          leftLocks, leftEmptyLocks, slowestNextWriterMs, int(partialSaves.size()),
          int(folderEntries(tempFolder).size()));
}

// Two programs save their own entries at the same moments; neither loses one of the other's.
void TestSettingsDurability::simultaneousSavesLoseNoKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    const int rounds = 300;
    const QStringList sections = {u"A"_s, u"B"_s};
    // Every slot is there from the start, so the file keeps its size from one save to the next:
    // the size cannot tell one save from another.
    {
        SettingsStore store(file);
        for (const QString &section : sections) {
            store.WriteSetting(section, u"round"_s, u"0000"_s);
            for (int r = 1; r <= rounds; ++r)
                store.WriteSetting(section, u"slot%1"_s.arg(r), u"0"_s);
        }
        QVERIFY(store.sync());
    }
    const qint64 size = QFileInfo(file).size();

    QProcess a, b;
    const QList<QProcess *> writers = {&a, &b};
    for (int i = 0; i < 2; ++i)
        writers[i]->start(writer, {u"slots"_s, file, sections[i], QString::number(rounds)});
    for (QProcess *p : writers) {
        QVERIFY(p->waitForStarted());
        QVERIFY(p->waitForReadyRead(10000));
        QCOMPARE(p->readLine(), "ready\n");
    }
    for (QProcess *p : writers)
        p->write("go\n");
    for (QProcess *p : writers) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(QFileInfo(file).size(), size);

    const QString copy = dir.filePath(u"check.ini"_s);
    QVERIFY(QFile::copy(file, copy));
    const SettingsStore store(copy);
    QStringList lost;
    for (const QString &section : sections) {
        QCOMPARE(store.ReadSetting(section, u"round"_s, u"<absent>"_s),
                 u"%1"_s.arg(rounds, 4, 10, QChar(u'0')));
        for (int r = 1; r <= rounds; ++r) {
            if (store.ReadSetting(section, u"slot%1"_s.arg(r), u"<absent>"_s) != u"1")
                lost.append(section + u"/slot"_s + QString::number(r));
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u", "_s)));
}

// QSettings tells another program's save only by the file's size and time. On a file system
// whose clock ticks coarsely (ext4 with small inodes, FAT, some network shares: one or two
// seconds), a save of the same size looks unchanged; the store must still take it in.
void TestSettingsDurability::sameSizeSaveInTheSameClockTick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, "[A]\nk=0\n\n[B]\nk=0\n"));

    SettingsStore ours(file);
    ours.WriteSetting(u"A"_s, u"k"_s, u"1"_s);
    QVERIFY(ours.sync());
    const qint64 savedSize = QFileInfo(file).size();
    const QDateTime savedAt = QFileInfo(file).lastModified();

    QCOMPARE(runWriter({u"write"_s, file, u"B"_s, u"k"_s, u"1"_s}), 0);
    QCOMPARE(QFileInfo(file).size(), savedSize);
    {
        // The other save within the same tick as ours.
        QFile other(file);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QVERIFY(other.setFileTime(savedAt, QFileDevice::FileModificationTime));
    }

    ours.WriteSetting(u"A"_s, u"k"_s, u"2"_s);
    QVERIFY(ours.sync());
    QCOMPARE(readThroughCopy(file, u"A"_s, u"k"_s), u"2"_s);
    QCOMPARE(readThroughCopy(file, u"B"_s, u"k"_s), u"1"_s);
    QCOMPARE(ours.ReadSetting(u"B"_s, u"k"_s, u"<absent>"_s), u"1"_s);
}

void TestSettingsDurability::lockLeftByKilledWriter_data()
{
    QTest::addColumn<QStringList>("locks");
    QTest::addColumn<QByteArray>("contents");

    // Killed after creating the lock and before writing its process id into it.
    QTest::newRow("empty store lock") << QStringList{u"Pelko.ini.store.lock"_s} << QByteArray();
    QTest::newRow("empty QSettings lock") << QStringList{u"Pelko.ini.lock"_s} << QByteArray();
    QTest::newRow("both empty") << QStringList{u"Pelko.ini.store.lock"_s, u"Pelko.ini.lock"_s}
                                << QByteArray();
    // Killed while holding the lock; %1 is the process id of a process that has ended.
    QTest::newRow("store lock of an ended process")
        << QStringList{u"Pelko.ini.store.lock"_s} << "%1\nsettingswriter_helper\n\n"_ba;
    QTest::newRow("both locks of an ended process")
        << QStringList{u"Pelko.ini.store.lock"_s, u"Pelko.ini.lock"_s} << "%1\nsettingswriter_helper\n\n"_ba;
}

void TestSettingsDurability::lockLeftByKilledWriter()
{
    QFETCH(QStringList, locks);
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, "[System]\nMarksNo=2\n"));

    QProcess ended;
    ended.start(writer, {u"none"_s});
    QVERIFY(ended.waitForStarted());
    const qint64 endedId = ended.processId();
    QVERIFY(ended.waitForFinished());
    contents.replace("%1", QByteArray::number(endedId));
    for (const QString &lock : locks)
        QVERIFY(writeBytes(dir.filePath(lock), contents));

    // QLockFile alone would wait 30 seconds for an empty lock.
    QCOMPARE(runWriter({u"write"_s, file, u"System"_s, u"MarksNo"_s, u"5"_s}, 10000), 0);
    QCOMPARE(readThroughCopy(file, u"System"_s, u"MarksNo"_s), u"5"_s);
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});
}

void TestSettingsDurability::lockHeldByASlowSave_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("byEventLoop");

    // Longer than any wait for the lock: the other save has hung, or its program was stopped.
    QTest::newRow("sync, held past the wait") << 11000 << false;
    // The save from the event loop waits only briefly and tries again later.
    QTest::newRow("event loop, held a moment") << 1500 << true;
}

// Another program takes the lock, reads the file and puts its own file in place only much
// later. A save meanwhile must not go ahead without the lock, for the other program's file
// would then replace it: it waits, keeps its changes, and saves them into the other's file.
void TestSettingsDurability::lockHeldByASlowSave()
{
    QFETCH(int, holdMs);
    QFETCH(bool, byEventLoop);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, "[A]\nk=0\n\n[B]\nk=0\n"));

    QProcess holder;
    holder.start(writer, {u"hold"_s, file, QString::number(holdMs), u"A"_s, u"k"_s, u"1"_s});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine(), "locked\n");

    SettingsStore ours(file);
    ours.WriteSetting(u"B"_s, u"k"_s, u"1"_s);
    if (byEventLoop) {
        QTRY_COMPARE_WITH_TIMEOUT(holder.state(), QProcess::NotRunning, holdMs + 10000);
        QCOMPARE(holder.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(readThroughCopy(file, u"B"_s, u"k"_s), u"1"_s, 10000);
    } else {
        QVERIFY(!ours.sync());
        QCOMPARE(ours.ReadSetting(u"B"_s, u"k"_s, u"<absent>"_s), u"1"_s);
        QVERIFY(holder.waitForFinished(holdMs + 10000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(readThroughCopy(file, u"A"_s, u"k"_s), u"1"_s);
        QVERIFY(ours.sync());
        QCOMPARE(readThroughCopy(file, u"B"_s, u"k"_s), u"1"_s);
    }
    QCOMPARE(readThroughCopy(file, u"A"_s, u"k"_s), u"1"_s);
    QCOMPARE(ours.ReadSetting(u"A"_s, u"k"_s, u"<absent>"_s), u"1"_s);
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});
}

void TestSettingsDurability::brokenFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("section without its bracket") << "[System]\nMarksNo=5\n[Window\nTop=1\n"_ba;
    QTest::newRow("cut off in a section name") << "[System]\nMarksNo=5\n[Win"_ba;
    QTest::newRow("cut off in a key") << "[System]\nMarksNo=5\nLinesN"_ba;
    QTest::newRow("line without equals sign") << "[System]\nMarksNo=5\nLineWidth 60\n"_ba;
    QTest::newRow("zero-filled") << QByteArray(4096, '\0');
    QTest::newRow("zeros after the entries") << "[System]\nMarksNo=5\n"_ba + QByteArray(512, '\0');
    QTest::newRow("NUL in a value") << QByteArray("[System]\nMarksNo=5\n[Marks]\n1=a\0b\n", 33);
    QTest::newRow("UTF-16") << QByteArray::fromHex("fffe5b00530079007300740065006d005d000a00");
    // "[Marks]" with "＞" and "（なし）" in Shift_JIS, as a Japanese editor may save it.
    QTest::newRow("Shift_JIS")
        << "[System]\nMarksNo=5\n[Marks]\n0=\x81\x69\x82\xc8\x82\xb5\x81\x6a\n1=\x81\x84\n"_ba;
    QTest::newRow("UTF-8 cut off in a character") << "[System]\nMarksNo=5\n[Marks]\n1=\xef\xbc"_ba;
    QTest::newRow("UTF-8 form of a surrogate") << "[System]\nMarksNo=5\n[Marks]\n1=\xed\xa0\x80\n"_ba;
    QTest::newRow("binary") << QByteArray::fromHex(
        "7f454c4602010100000000000000000003003e00010000001010000000000000");
    // Good settings, but far larger than any the program writes: reading them would take many
    // times their size in memory.
    QTest::newRow("larger than 1 MiB")
        << "[System]\nMarksNo=5\n[Window]\nTagData_0="_ba + QByteArray(1024 * 1024, 'x') + "\n";
}

void TestSettingsDurability::brokenFileIsKeptAside()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    const QString aside = dir.filePath(u"Pelko.ini.broken"_s);
    QVERIFY(writeBytes(file, contents));

    {
        SettingsStore store(file);
        QCOMPARE(store.recoveredBrokenFile(), aside);
        QCOMPARE(fileBytes(aside), contents);
        QVERIFY(!QFileInfo::exists(file));
        // Defaults, as on a first start: nothing of the broken file is read.
        QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"-1"_s);
        store.WriteSetting(u"System"_s, u"LinesNo"_s, u"4"_s);
        QVERIFY(store.sync());
    }
    QCOMPARE(fileBytes(aside), contents);
    QCOMPARE(readThroughCopy(file, u"System"_s, u"LinesNo"_s), u"4"_s);
    QCOMPARE(readThroughCopy(file, u"System"_s, u"MarksNo"_s), u"<absent>"_s);

    // Told once: the next start finds a good file.
    const SettingsStore again(file);
    QCOMPARE(again.recoveredBrokenFile(), QString());
    QCOMPARE(again.ReadSetting(u"System"_s, u"LinesNo"_s, u"0"_s), u"4"_s);
    QCOMPARE(folderEntries(dir.path()), (QStringList{u"Pelko.ini"_s, u"Pelko.ini.broken"_s}));
}

void TestSettingsDurability::handEditedFileIsRead_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("marks");

    QTest::newRow("as written") << "[System]\nMarksNo=5\n"_ba << u"5"_s;
    QTest::newRow("hash comment") << "# my settings\n[System]\n  # the count\nMarksNo=5\n"_ba << u"5"_s;
    QTest::newRow("semicolon comment") << "; my settings\n[System]\nMarksNo=5 ; five\n"_ba << u"5"_s;
    QTest::newRow("byte order mark") << "\xef\xbb\xbf[System]\nMarksNo=5\n"_ba << u"5"_s;
    QTest::newRow("CR LF") << "[System]\r\nMarksNo=5\r\n"_ba << u"5"_s;
    QTest::newRow("blank lines and blanks") << "\n\n  [System]  \n\t MarksNo = 5 \n\n"_ba << u"5"_s;
    QTest::newRow("quoted") << "[System]\nMarksNo=\"5\"\n"_ba << u"5"_s;
    QTest::newRow("unknown entries") << "[Extra]\nfoo=bar\n[System]\nMarksNo=5\nColour=red\n"_ba << u"5"_s;
    QTest::newRow("Japanese in UTF-8") << "[Marks]\n1=＞\n[System]\nMarksNo=１\n"_ba << u"１"_s;
    QTest::newRow("value that is no number") << "[System]\nMarksNo=five\n"_ba << u"five"_s;
    // QSettings saves an empty list as no value at all.
    QTest::newRow("typed empty list")
        << "[System]\nMarksNo=@Variant(\\0\\0\\0\\v\\0\\0\\0\\0\\0)\n"_ba << u"<absent>"_s;
    QTest::newRow("typed value that does not convert")
        << "[System]\nMarksNo=@Variant(\\0\\0)\n"_ba << u"<absent>"_s;
    // QSettings saves such a key as "foo\\=1", which it cannot read back.
    QTest::newRow("key ending with a slash") << "[System]\nMarksNo=5\n[Window]\nfoo/=1\nTop=0\n"_ba << u"5"_s;
    // Keys QSettings reads but never looks up, and would save as other keys.
    QTest::newRow("key starting with a slash") << "\\0TagData_0=()\n[System]\nMarksNo=5\n"_ba << u"5"_s;
    QTest::newRow("section key starting with a slash") << "[System]\nMarksNo=5\n\\Top=1\n"_ba << u"5"_s;
    QTest::newRow("doubled slash") << "[System]\nMarksNo=5\n[Window]\na\\\\b=1\n"_ba << u"5"_s;
    QTest::newRow("key that is a slash") << "[System]\nMarksNo=5\n/=1\n"_ba << u"5"_s;
    QTest::newRow("slash as an escape") << "[System]\nMarksNo=5\n%2F=1\n"_ba << u"5"_s;
    // QSettings writes the control character as an escape and, reading the saved file, takes
    // the byte order mark after it for the start of a new text and drops it.
    QTest::newRow("byte order mark inside a text") << "[System]\nMarksNo=\x17\xef\xbb\xbf"
                                                      "5\n"_ba
                                                   << u"\x17\uFEFF"
                                                      "5"_s;
    QTest::newRow("byte order mark inside a comma list") << "[System]\nMarksNo=4, \x17\xef\xbb\xbf"
                                                            "5\n"_ba
                                                         << u"4, \x17\uFEFF"
                                                            "5"_s;
    QTest::newRow("no sections") << "MarksNo=5\n"_ba << u"<absent>"_s;
    QTest::newRow("empty") << QByteArray() << u"<absent>"_s;
    QTest::newRow("blanks only") << " \n\t\n"_ba << u"<absent>"_s;
}

void TestSettingsDurability::handEditedFileIsRead()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, marks);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, contents));
    {
        const SettingsStore store(file);
        QCOMPARE(store.recoveredBrokenFile(), QString());
        QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"<absent>"_s), marks);
    }
    QCOMPARE(fileBytes(file), contents);
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});

    // And it saves as usual, into a file that reads again.
    {
        SettingsStore store(file);
        store.WriteSetting(u"System"_s, u"LinesNo"_s, u"4"_s);
        QVERIFY(store.sync());
    }
    QCOMPARE(readThroughCopy(file, u"System"_s, u"LinesNo"_s), u"4"_s);
    QCOMPARE(readThroughCopy(file, u"System"_s, u"MarksNo"_s), marks);
    const SettingsStore again(file);
    QCOMPARE(again.recoveredBrokenFile(), QString());
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});
}

void TestSettingsDurability::brokenNameTakenGetsATimestamp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    const QByteArray first = "[Window\nTop=1\n"_ba;
    QVERIFY(writeBytes(file, first));
    QCOMPARE(SettingsStore(file).recoveredBrokenFile(), dir.filePath(u"Pelko.ini.broken"_s));

    QStringList kept;
    for (const QByteArray &contents : {"[Window\nTop=2\n"_ba, "[Window\nTop=3\n"_ba}) {
        QVERIFY(writeBytes(file, contents));
        const QString aside = SettingsStore(file).recoveredBrokenFile();
        QVERIFY(!kept.contains(aside));
        kept.append(aside);
        QCOMPARE(fileBytes(aside), contents);
    }
    QCOMPARE(fileBytes(dir.filePath(u"Pelko.ini.broken"_s)), first);
    const QRegularExpression stamped(u"^Pelko\\.ini\\.broken-\\d{8}-\\d{6}(-\\d+)?$"_s);
    for (const QString &aside : kept)
        QVERIFY2(stamped.match(QFileInfo(aside).fileName()).hasMatch(), qPrintable(aside));
}

// Another program saves, or breaks the file, while a store has it open with changes of its
// own; the store's save, by sync() or by the event loop, keeps both or keeps the broken file.
void TestSettingsDurability::fileChangedWhileOpen_data()
{
    QTest::addColumn<QByteArray>("otherContents");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("byEventLoop");

    const QByteArray saved = "[System]\nMarksNo=5\nLinesNo=9\n"_ba;
    const QByteArray broken = "[System]\nMarksNo=5\n\x81\x84\n"_ba;
    QTest::newRow("other save, sync") << saved << false << false;
    QTest::newRow("other save, event loop") << saved << false << true;
    QTest::newRow("broken, sync") << broken << true << false;
    QTest::newRow("broken, event loop") << broken << true << true;
}

void TestSettingsDurability::fileChangedWhileOpen()
{
    QFETCH(QByteArray, otherContents);
    QFETCH(bool, broken);
    QFETCH(bool, byEventLoop);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, "[System]\nMarksNo=5\n"));

    SettingsStore store(file);
    QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);
    QVERIFY(writeBytes(file + u".new"_s, otherContents));
    QVERIFY(::rename(QFile::encodeName(file + u".new"_s).constData(), QFile::encodeName(file).constData()) ==
            0);

    store.WriteSetting(u"Window"_s, u"Top"_s, u"1770"_s);
    if (byEventLoop)
        QCoreApplication::sendPostedEvents();
    else
        QVERIFY(store.sync());
    QCOMPARE(readThroughCopy(file, u"Window"_s, u"Top"_s), u"1770"_s);
    if (broken) {
        QCOMPARE(store.recoveredBrokenFile(), dir.filePath(u"Pelko.ini.broken"_s));
        QCOMPARE(fileBytes(store.recoveredBrokenFile()), otherContents);
        QCOMPARE(readThroughCopy(file, u"System"_s, u"MarksNo"_s), u"<absent>"_s);
        QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"-1"_s);
    } else {
        QCOMPARE(store.recoveredBrokenFile(), QString());
        QCOMPARE(readThroughCopy(file, u"System"_s, u"LinesNo"_s), u"9"_s);
        QCOMPARE(store.ReadSetting(u"System"_s, u"LinesNo"_s, u"0"_s), u"9"_s);
    }
}

void TestSettingsDurability::unwritableFolder_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("folderMode"); // 0: the folder is a plain file
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<qint64>("sizeLimit");

    const QByteArray good = "[System]\nMarksNo=5\n\n[Window]\nTagData_0=" + QByteArray(8192, 'x') + "\n";
    // The folder refuses new files, so the save cannot make its new file; the old one is
    // writable, but must not be written in place.
    QTest::newRow("folder read-only, file writable") << good << 0555 << 0666 << qint64(0);
    QTest::newRow("file read-only") << good << 0777 << 0444 << qint64(0);
    QTest::newRow("folder and file read-only") << good << 0555 << 0444 << qint64(0);
    // Writes beyond 4 KB fail as on a full disk; the lock files, smaller, still get written.
    QTest::newRow("disk full") << good << 0755 << 0644 << qint64(4096);
    // Room for the old file but not for the new, larger one: the new file is cut off.
    QTest::newRow("disk full, room for the old file") << good << 0755 << 0644 << qint64(good.size());
    QTest::newRow("broken file in a read-only folder") << "[Window\nTop=1\n"_ba << 0555 << 0666 << qint64(0);
    // A folder that cannot be made, even by root: its parent is a plain file.
    QTest::newRow("folder under a plain file") << "not a folder"_ba << 0 << 0 << qint64(0);
}

void TestSettingsDurability::unwritableFolder()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(qint64, sizeLimit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"Pelko"_s);
    const QString file = folder + u"/Pelko.ini"_s;
    // What must stay as it was: the settings file, or the plain file in the folder's place.
    const QString kept = folderMode == 0 ? folder : file;
    const QString watched = folderMode == 0 ? dir.path() : folder;
    if (folderMode != 0)
        QVERIFY(QDir().mkdir(folder));
    QVERIFY(writeBytes(kept, contents));
    if (folderMode != 0) {
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    }
    const auto restore = qScopeGuard([&] {
        if (folderMode != 0)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    });
    const QStringList before = folderEntries(watched);

    QStringList args = {u"write"_s, file, u"Window"_s, u"TagData_0"_s, QString(9000, u'y')};
    // Root may write anywhere: where the modes refuse the owner, the writer runs as an ordinary
    // user instead, for whom the modes of "others" count.
    const bool refusedByMode = folderMode != 0 && ((folderMode & 0200) == 0 || (fileMode & 0200) == 0);
    if (::geteuid() == 0 && refusedByMode) {
        if (!::getpwnam("nobody"))
            QSKIP("no unprivileged user to write as");
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        args << u"--user"_s << u"nobody"_s;
    }
    if (sizeLimit > 0)
        args << u"--file-size-limit"_s << QString::number(sizeLimit);

    QProcess process;
    process.start(writer, args);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1); // sync() reported the failure
    QCOMPARE(fileBytes(kept), contents);
    QCOMPARE(folderEntries(watched), before);
}

// QSettings keeps its first error for good; sync() reports on each attempt.
void TestSettingsDurability::syncReportsEachAttempt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString blocker = dir.filePath(u"Pelko"_s);
    QVERIFY(writeBytes(blocker, "not a folder"));
    const QString file = blocker + u"/Pelko.ini"_s;
    {
        SettingsStore store(file);
        store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);
        QVERIFY(!store.sync());
        QVERIFY(!store.sync());

        // Once the folder can be made, the changes kept so far are saved.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(store.sync());
        QCOMPARE(readThroughCopy(file, u"System"_s, u"MarksNo"_s), u"5"_s);
    }

    // A '#' comment is a line QSettings cannot read; it does not make a good save look failed.
    QVERIFY(writeBytes(file, "# mine\n[System]\nMarksNo=5\n[Window]\n# also mine\nTop=0\n"));
    SettingsStore store(file);
    store.WriteSetting(u"System"_s, u"LinesNo"_s, u"4"_s);
    QVERIFY(store.sync());
    QCOMPARE(readThroughCopy(file, u"System"_s, u"LinesNo"_s), u"4"_s);
    QCOMPARE(readThroughCopy(file, u"Window"_s, u"Top"_s), u"0"_s);
    QVERIFY(store.sync());
}

namespace {

// A file as the program leaves it, and changes that make it grow.
const QByteArray smallFile =
    "[System]\nMarksNo=2\nVersion=1.3\n\n[Marks]\n0=\xef\xbc\x88\xe3\x81\xaa\xe3\x81\x97"
    "\xef\xbc\x89\n1=>\n\n[Window]\nTag=1\nTagData_0=red\n"_ba;

void growSmallFile(SettingsStore &store)
{
    for (int i = 1; i < 12; ++i)
        store.WriteSetting(u"Window"_s, u"TagData_%1"_s.arg(i),
                           u"color-%1"_s.arg(i * 1111, 6, 10, QChar(u'0')));
    store.WriteSetting(u"Window"_s, u"Top"_s, u"150"_s);
    store.WriteSetting(u"Zoom"_s, u"Level"_s, u"3"_s);
}

} // namespace

void TestSettingsDurability::fullDiskKeepsFileAndChanges_data()
{
    QTest::addColumn<QByteArray>("cutAfter"); // the file is cut after the end of this, or of the file
    QTest::addColumn<int>("offset");          // plus this many bytes
    QTest::addColumn<bool>("fits");

    // A cut at a line end leaves a file that reads well, only with entries missing.
    QTest::newRow("cut after a whole entry") << "TagData_10=color-011110\n"_ba << 0 << false;
    QTest::newRow("cut inside a key") << "TagData_11=color-012221\n"_ba << 5 << false;
    QTest::newRow("cut inside a value") << "TagData_2="_ba << 4 << false;
    QTest::newRow("cut after a section header") << "[Zoom]\n"_ba << 0 << false;
    QTest::newRow("cut inside the last value") << QByteArray() << -2 << false;
    QTest::newRow("room for exactly the new file") << QByteArray() << 0 << true;
}

// On a full disk the save fails; the old file stays as it was, sync() says so, and the changes
// stay in the store until a later sync finds room for them.
void TestSettingsDurability::fullDiskKeepsFileAndChanges()
{
    QFETCH(QByteArray, cutAfter);
    QFETCH(int, offset);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file the save makes when there is room.
    const QString roomy = dir.filePath(u"roomy/Pelko.ini"_s);
    QVERIFY(QDir().mkpath(QFileInfo(roomy).path()));
    QVERIFY(writeBytes(roomy, smallFile));
    {
        SettingsStore store(roomy);
        growSmallFile(store);
        QVERIFY(store.sync());
    }
    const QByteArray grown = fileBytes(roomy);
    const qsizetype at = cutAfter.isEmpty() ? grown.size() : grown.indexOf(cutAfter) + cutAfter.size();
    QVERIFY(cutAfter.isEmpty() || grown.contains(cutAfter));
    const qint64 limit = at + offset;
    // The old file must fit, or the save fails before anything is cut.
    QVERIFY2(limit >= smallFile.size(), qPrintable(u"limit %1"_s.arg(limit)));

    const QString folder = dir.filePath(u"full"_s);
    const QString file = folder + u"/Pelko.ini"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(file, smallFile));
    SettingsStore store(file);
    growSmallFile(store);
    bool active = false, saved = false;
    {
        const FileSizeLimit full(limit);
        active = full.isActive();
        saved = store.sync();
    }
    QVERIFY(active);
    if (fits) {
        QVERIFY(saved);
        QCOMPARE(fileBytes(file), grown);
        return;
    }
    QVERIFY(!saved);
    QCOMPARE(fileBytes(file), smallFile);
    QCOMPARE(folderEntries(folder), QStringList{u"Pelko.ini"_s});
    QCOMPARE(store.ReadSetting(u"Window"_s, u"TagData_11"_s, u"<absent>"_s), u"color-012221"_s);
    QCOMPARE(store.ReadSetting(u"Zoom"_s, u"Level"_s, u"<absent>"_s), u"3"_s);

    // With room again, what was kept back is saved.
    QVERIFY(store.sync());
    QCOMPARE(fileBytes(file), grown);
    QCOMPARE(folderEntries(folder), QStringList{u"Pelko.ini"_s});
}

// A file larger than a store reads would be kept aside at the next start, and every setting
// with it: such a save fails instead, and the file and the changes stay.
void TestSettingsDurability::fileTooLargeIsNotSaved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, smallFile));
    const QString huge(1024 * 1024, u'x');

    SettingsStore store(file);
    store.WriteSetting(u"Window"_s, u"TagData_1"_s, huge);
    QVERIFY(!store.sync());
    QCOMPARE(fileBytes(file), smallFile);
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});
    QCOMPARE(store.ReadSetting(u"Window"_s, u"TagData_1"_s, u"<absent>"_s), huge);

    // A value of a sane size is saved, with what was there.
    store.WriteSetting(u"Window"_s, u"TagData_1"_s, u"blue"_s);
    QVERIFY(store.sync());
    QCOMPARE(readThroughCopy(file, u"Window"_s, u"TagData_1"_s), u"blue"_s);
    QCOMPARE(readThroughCopy(file, u"Window"_s, u"TagData_0"_s), u"red"_s);
}

void TestSettingsDurability::saveKeepsModeAndLink_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("linked");

    QTest::newRow("private file") << 0600 << false;
    QTest::newRow("group may read") << 0640 << false;
    // A settings file kept with the user's other dotfiles, linked into place.
    QTest::newRow("linked from elsewhere") << 0600 << true;
}

// A save replaces the file's contents, not what the user made of it: its mode stays, and a
// link to it stays a link, with the new contents in the file it points to.
void TestSettingsDurability::saveKeepsModeAndLink()
{
    QFETCH(int, mode);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"Pelko"_s);
    const QString file = folder + u"/Pelko.ini"_s;
    const QString real = linked ? dir.filePath(u"dotfiles/pelko.ini"_s) : file;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(QFileInfo(real).path()));
    QVERIFY(writeBytes(real, smallFile));
    QVERIFY(::chmod(QFile::encodeName(real).constData(), mode_t(mode)) == 0);
    if (linked)
        QVERIFY(QFile::link(u"../dotfiles/pelko.ini"_s, file));

    {
        SettingsStore store(file);
        growSmallFile(store);
        QVERIFY(store.sync());
    }
    QCOMPARE(QFileInfo(file).isSymLink(), linked);
    QCOMPARE(readThroughCopy(real, u"Zoom"_s, u"Level"_s), u"3"_s);
    QCOMPARE(readThroughCopy(real, u"Window"_s, u"TagData_0"_s), u"red"_s);
    struct stat status = {};
    QVERIFY(::stat(QFile::encodeName(real).constData(), &status) == 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
    QCOMPARE(folderEntries(folder), QStringList{u"Pelko.ini"_s});
    QCOMPARE(folderEntries(QFileInfo(real).path()), QStringList{QFileInfo(real).fileName()});
}

void TestSettingsDurability::notARegularFileIsNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");

    for (const QString &kind : pelko::test::nonRegularFileKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// A save would put a regular file in the place of what the user put there; a FIFO fed by
// another program, say. Nothing of it can be read, so a save could not keep it: it is neither
// replaced nor moved aside, and the changes stay in the store.
void TestSettingsDurability::notARegularFileIsNeverReplaced()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"Pelko"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + u"/Pelko.ini"_s;
    const QString fifo = pelko::test::makeNonRegularFile(kind, file, dir.path());
    QVERIFY(!fifo.isEmpty());
    const auto fileType = [](const QString &path) {
        struct stat status = {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & S_IFMT) : -1;
    };
    const int typeBefore = fileType(file);
    const QStringList before = folderEntries(folder);

    // In a process of its own first, which is ended should it wait for a writer to the FIFO.
    QCOMPARE(runWriter({u"write"_s, file, u"System"_s, u"MarksNo"_s, u"5"_s}, 10000), 1);
    QCOMPARE(fileType(file), typeBefore);
    QCOMPARE(fileType(fifo), int(kind == u"folder" ? S_IFDIR : S_IFIFO));
    QCOMPARE(folderEntries(folder), before);

    SettingsStore store(file);
    store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);
    QVERIFY(!store.sync());
    QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);
    QCOMPARE(store.recoveredBrokenFile(), QString());
    QCOMPARE(fileType(file), typeBefore);
    QCOMPARE(folderEntries(folder), before);

    // Once a regular file is there, the changes kept so far are saved into it.
    if (fifo != file)
        QVERIFY(QFile::remove(fifo));
    QVERIFY(kind == u"folder" ? QDir(file).removeRecursively() : QFile::remove(file));
    QVERIFY(writeBytes(file, "[System]\nLinesNo=4\n"));
    QVERIFY(store.sync());
    QCOMPARE(readThroughCopy(file, u"System"_s, u"MarksNo"_s), u"5"_s);
    QCOMPARE(readThroughCopy(file, u"System"_s, u"LinesNo"_s), u"4"_s);
}

QTEST_GUILESS_MAIN(TestSettingsDurability)
#include "tst_settingsdurability.moc"
