/*
 * Makes descriptor 0 deliver the bytes of the named files, so that the code that quotes only ever
 * reads standard input. As it does so, it records for each file the offset at which its bytes
 * begin, and placeOfByte searches that list backwards to turn an offset in the whole input into a
 * file and an offset there. A failure is returned as text in the error field, which the caller
 * must check before it reads.
 */
#include "cli/inputfiles.h"

#include "cli/standardstreams.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

QString standardInputName()
{
    return u"standard input"_s;
}

QString fileError(const QString &name, int error)
{
    // Both values go into one arg() call, so a "%2" inside a file name is left as it is.
    return u"%1: %2"_s.arg(name, QString::fromLocal8Bit(std::strerror(error)));
}

// Opens a FILE operand for reading; -1 with errno set. A folder opens but cannot be read: it
// is refused here with the error read(2) would give.
int openForReading(const QString &name)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        // Set after close(), which may change errno itself.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

} // namespace

InputFiles openInputFiles(const QStringList &files)
{
    InputFiles input;
    // Descriptor 0 is left untouched here and is not checked for being readable.
    if (files.isEmpty() || files == QStringList{u"-"_s}) {
        input.parts.append({standardInputName(), 0});
        return input;
    }
    if (files.size() == 1) {
        const int fd = openForReading(files.first());
        if (fd < 0) {
            input.error = fileError(files.first(), errno);
            return input;
        }
        if (::dup2(fd, STDIN_FILENO) < 0) {
            input.error = fileError(files.first(), errno);
            ::close(fd);
            return input;
        }
        ::close(fd);
        input.parts.append({files.first(), 0});
        return input;
    }

    // Several files: every one is read to its end before anything is quoted, so that one that
    // cannot be read writes nothing, as invalid input does.
    QString folder;
    int joined = openUnlinkedTemporaryFile(&folder);
    if (joined < 0) {
        joined = ::memfd_create("pelko-quote", MFD_CLOEXEC);
        folder = u"memory"_s;
    }
    if (joined < 0) {
        input.error = u"cannot join the files in a temporary file: %1"_s.arg(
            QString::fromLocal8Bit(std::strerror(errno)));
        return input;
    }
    constexpr qsizetype BufferSize = 1024 * 1024;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    qint64 total = 0;
    for (const QString &file : files) {
        const bool standardInput = file == u"-";
        const QString name = standardInput ? standardInputName() : file;
        const int fd = standardInput ? STDIN_FILENO : openForReading(file);
        if (fd < 0) {
            input.error = fileError(name, errno);
            ::close(joined);
            return input;
        }
        // The start is noted before the file is read: files of 3, 0 and 5 bytes start at 0, 3 and
        // 3.
        input.parts.append({name, total});
        for (;;) {
            const qsizetype count = readFully(fd, buffer.get(), BufferSize);
            if (count < 0) {
                input.error = fileError(name, errno);
                break;
            }
            if (const int error = writeAll(joined, QByteArrayView(buffer.get(), count))) {
                input.error = u"cannot join the files in a temporary file in %1: %2"_s.arg(
                    folder, QString::fromLocal8Bit(std::strerror(error)));
                break;
            }
            total += count;
            // A short count means the end of the file; one of exactly 1 MiB takes a second round
            // that reads 0 bytes.
            if (count < BufferSize)
                break;
        }
        // Descriptor 0 stays open, as a later "-" may read it again.
        if (!standardInput)
            ::close(fd);
        if (!input.error.isEmpty()) {
            ::close(joined);
            return input;
        }
    }
    // Writing left the offset at the end, and the duplicate shares it, hence the rewind. Standard
    // input is replaced only now, after any "-" among the files has been read from it.
    if (::lseek(joined, 0, SEEK_SET) < 0 || ::dup2(joined, STDIN_FILENO) < 0)
        input.error = u"cannot read the joined files: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(joined);
    return input;
}

InputPlace placeOfByte(const QList<InputPart> &parts, qint64 offset)
{
    // The last part that begins at or before the offset holds it; an empty file holds nothing.
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        // With starts 0, 3 and 3, offset 4 gives the third file at byte 1; searching from the end
        // passes over the empty second one.
        if (parts[i].start <= offset)
            return {parts[i].name, offset - parts[i].start};
    }
    return {standardInputName(), offset};
}

} // namespace pelko
