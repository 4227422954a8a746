#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::settingsfile {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString settingsLockName(const QString &file)
{
    return file + u".lock"_s;
}

} // namespace

int openRegularFile(const QString &file, QString *problem)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (problem)
            *problem = errno == ENOENT ? QString() : QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        if (problem) {
            *problem = S_ISDIR(status.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                       : status.st_mode == 0   ? QString::fromLocal8Bit(std::strerror(error))
                                               : u"Not a regular file"_s;
        }
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// The contents of a regular file opened for reading, into state; the descriptor stays open.
// Read by hand: a program that only reads its settings would spend a good part of its start
// setting up QFile's machinery for this one small file.
void readContents(int fd, FileState &state)
{
    const auto failed = [&](int error) {
        state.contents.clear();
        state.problem = QString::fromLocal8Bit(std::strerror(error));
    };
    const auto tooLarge = [&] {
        state.contents.clear();
        state.tooLarge = true;
        state.problem = u"Larger than %1 KiB: not a settings file"_s.arg(maxFileSize / 1024);
    };
    // The size first, so that a huge file is never read into memory. A file that grows while it
    // is read, or that tells no size (as files under /proc), is read up to one byte past the
    // limit and no further.
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return failed(errno);
    if (status.st_size > maxFileSize)
        return tooLarge();
    // One byte more than the size tells, to see the end in the first read.
    state.contents.resize(qsizetype(status.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        if (done == state.contents.size()) {
            if (done > maxFileSize)
                break;
            state.contents.resize(std::min(done + 64 * 1024, maxFileSize + 1));
        }
        const ssize_t count = ::read(fd, state.contents.data() + done, size_t(state.contents.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        // A read that failed half-way would pass for a shorter file, which a save would then
        // put in the whole file's place.
        if (count < 0)
            return failed(errno);
        if (count == 0)
            break;
        done += count;
    }
    state.contents.truncate(done);
    if (state.contents.size() > maxFileSize)
        return tooLarge();
    state.readable = true;
}

} // namespace

FileState readFileState(const QString &file, int *readThrough)
{
    FileState state;
    if (readThrough)
        *readThrough = -1;
    const int fd = openRegularFile(file, &state.problem);
    if (fd < 0)
        return state;
    readContents(fd, state);
    if (readThrough && state.readable)
        *readThrough = fd;
    else
        ::close(fd);
    return state;
}

QString storeLockName(const QString &file)
{
    return file + u".store.lock"_s;
}

// A writer killed between creating its lock file and writing its process id into it leaves a
// lock that QLockFile, by default, takes for a live one for 30 seconds. A live holder flocks
// its lock file right after creating it, and QLockFile removes a stale lock only when it gets
// that flock, so a short stale time cannot take the lock from a live holder; it only has to
// outlast the moment between creating the file and flocking it.
bool takeLock(QLockFile &lock, std::chrono::milliseconds wait)
{
    lock.setStaleLockTime(100ms);
    return lock.tryLock(wait);
}

// QSettings' lock on the file itself is taken only by a program that saves the file through
// QSettings alone (as this one did before); one that is there was left by such a writer when
// it was killed, and would stay for good.
void clearLeftSettingsLock(const QString &file)
{
    const QString name = settingsLockName(file);
    if (!QFileInfo::exists(name))
        return;
    QLockFile left(name);
    if (takeLock(left, 2s))
        left.unlock();
}

QString brokenFileName(const QString &file)
{
    const QString plain = file + u".broken"_s;
    if (!QFileInfo(plain).exists() && !QFileInfo(plain).isSymLink())
        return plain;
    const QString stamped = plain + u'-' + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString name = stamped;
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = stamped + u'-' + QString::number(n);
    return name;
}

QString saveTarget(const QString &file)
{
    QFileInfo target(file);
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    return target.isSymLink() ? file : target.filePath();
}

SaveFiles::SaveFiles(const QString &target)
    : m_prefix(target + u".save-"_s)
{}

SaveFiles::~SaveFiles()
{
    for (const QString &name : {m_written, m_checked}) {
        if (!name.isEmpty())
            QFile::remove(name);
    }
}

QString SaveFiles::create(const QByteArray &contents)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = m_prefix + QString::number(QCoreApplication::applicationPid()) + u'-' +
                             QString::number(++s_count);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.error() == QFileDevice::OpenError && QFileInfo::exists(name))
                continue; // a killed writer's file, while the lock could not be had
            return QString();
        }
        m_written = name;
        if (file.write(contents) != contents.size() || !file.flush())
            return QString();
        file.close();
        return file.error() == QFileDevice::NoError ? name : QString();
    }
    return QString();
}

QString SaveFiles::renameForCheck()
{
    const QString name = m_written + u"-check"_s;
    if (!QFile::rename(m_written, name))
        return QString();
    m_written.clear();
    m_checked = name;
    return name;
}

bool SaveFiles::replace(const QString &target)
{
    if (std::rename(QFile::encodeName(m_checked).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    m_checked.clear();
    return true;
}

void SaveFiles::removeLeftFiles(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + u".save-"_s;
    QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.startsWith(prefix))
            folder.remove(name);
    }
}

} // namespace pelko::settingsfile
