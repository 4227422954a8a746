// A writing process for the durability tests: the tests kill it, run two of it at once, or run
// it where it may not write.
//
//   settingswriter_helper generations <file> <first> [<last>]
//       Writes generation after generation (see settingsgenerations.h) from <first> to <last>,
//       or until it is killed, syncing after each; prints each generation once it is synced.
//   settingswriter_helper slots <file> <section> <rounds>
//       Prints "ready" and waits for a line on standard input; then, in round r, sets
//       <section>/slot<r> to "1" and <section>/round to r and syncs. Exit status 1 when a sync
//       fails.
//   settingswriter_helper write <file> <section> <key> <value> [--user <name>] [--file-size-limit <bytes>]
//       One write and a sync; exit status 0 when synced, 1 when the store reports a failure.
//       --user runs it as that user (when started as root); --file-size-limit makes every
//       write beyond that size fail, as on a full disk.
//   settingswriter_helper hold <file> <milliseconds> <section> <key> <value>
//       A slow save of another program: takes the store lock, reads the file, prints "locked",
//       waits, then puts in the file's place what it read with <section>/<key> set to <value>,
//       and lets the lock go. Exit status 1 when it cannot take the lock or save.
//   Any other command ends at once with exit status 2.

#include "settings/settingsfile.h"
#include "settings/settingsstore.h"
#include "settingsgenerations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

void report(const QByteArray &line)
{
    // Unbuffered, so that what the test reads after a kill is exactly what was synced.
    const QByteArray text = line + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.constData() + done, size_t(text.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

bool becomeUser(const QString &name)
{
    const passwd *user = ::getpwnam(name.toLocal8Bit().constData());
    return user && ::setgroups(0, nullptr) == 0 && ::setgid(user->pw_gid) == 0 && ::setuid(user->pw_uid) == 0;
}

bool limitFileSize(qint64 bytes)
{
    // A write beyond the limit fails with EFBIG instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

int generationsCommand(const QStringList &args)
{
    if (args.size() < 4 || args.size() > 5)
        return 2;
    SettingsStore store(args[2]);
    const qint64 first = args[3].toLongLong();
    const qint64 last = args.size() == 5 ? args[4].toLongLong() : std::numeric_limits<qint64>::max();
    for (qint64 g = first; g <= last; ++g) {
        generations::write(store, g);
        if (!store.sync())
            return 1;
        report(QByteArray::number(g));
    }
    return 0;
}

int slotsCommand(const QStringList &args)
{
    if (args.size() != 5)
        return 2;
    SettingsStore store(args[2]);
    const QString section = args[3];
    const int rounds = args[4].toInt();
    report("ready");
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    for (int r = 1; r <= rounds; ++r) {
        store.WriteSetting(section, u"slot%1"_s.arg(r), u"1"_s);
        store.WriteSetting(section, u"round"_s, u"%1"_s.arg(r, 4, 10, QChar(u'0')));
        if (!store.sync())
            return 1;
        // A pause of a few milliseconds lets the other writer in, so that the two saves
        // interleave closely instead of one writer doing many rounds while the other waits.
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(3000)));
    }
    return 0;
}

int writeCommand(const QStringList &args)
{
    if (args.size() < 6)
        return 2;
    for (qsizetype i = 6; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--user" && !becomeUser(args[i + 1]))
            return 3;
        if (args[i] == u"--file-size-limit" && !limitFileSize(args[i + 1].toLongLong()))
            return 3;
    }
    SettingsStore store(args[2]);
    store.WriteSetting(args[3], args[4], args[5]);
    return store.sync() ? 0 : 1;
}

int holdCommand(const QStringList &args)
{
    if (args.size() != 7)
        return 2;
    const QString file = args[2];
    QLockFile lock(settingsfile::storeLockName(file));
    if (!lock.tryLock(10000))
        return 1;
    QByteArray before;
    if (QFile in(file); in.open(QIODevice::ReadOnly))
        before = in.readAll();
    report("locked");
    QThread::msleep(args[3].toULong());
    const QString next = file + u".held"_s;
    {
        QFile out(next);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(before) != before.size())
            return 1;
    }
    {
        QSettings settings(next, QSettings::IniFormat);
        settings.setValue(args[4] + u'/' + args[5], args[6]);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return 1;
    }
    return ::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData()) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == u"generations")
        return generationsCommand(args);
    if (command == u"slots")
        return slotsCommand(args);
    if (command == u"write")
        return writeCommand(args);
    if (command == u"hold")
        return holdCommand(args);
    return 2;
}
