#include "cli/standardstreams.h"

#include <QByteArrayList>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pelko {

namespace {

// Linux moves at most about 2 GiB per read(2) or write(2) call.
constexpr qsizetype MaxTransfer = qsizetype(1) << 30;
constexpr qsizetype ReadStart = 256 * 1024;
constexpr int PipeSize = 1024 * 1024;

// Large buffers fill faster in huge pages: one fault every 2 MiB instead of every 4 KiB.
void adviseHugePages(char *buffer, qsizetype size)
{
    constexpr quintptr hugePage = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<quintptr>(buffer);
    const quintptr first = (start + hugePage - 1) & ~(hugePage - 1);
    const quintptr last = (start + static_cast<quintptr>(size)) & ~(hugePage - 1);
    if (last > first)
        (void)madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

} // namespace

StandardInput::StandardInput(int fd, qsizetype readLimit, qsizetype populatedUpTo)
{
    if (!map(fd, populatedUpTo))
        read(fd, readLimit);
}

StandardInput::~StandardInput()
{
    release();
}

void StandardInput::release()
{
    if (m_mapping)
        munmap(m_mapping, static_cast<size_t>(m_mappingSize));
    m_mapping = nullptr;
    m_mappingSize = 0;
    m_bytes = {};
}

bool StandardInput::map(int fd, qsizetype populatedUpTo)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const off_t position = lseek(fd, 0, SEEK_CUR);
    // Files in /proc report a size of 0 whatever they hold, and those in /sys cannot be
    // mapped: both are read.
    if (position < 0 || status.st_size <= position)
        return false;
    const off_t pageSize = sysconf(_SC_PAGESIZE);
    const off_t mapStart = position - position % pageSize;
    const auto mapSize = static_cast<qsizetype>(status.st_size - mapStart);
    void *mapping =
        mmap(nullptr, static_cast<size_t>(mapSize), PROT_READ,
             MAP_PRIVATE | (populatedUpTo < 0 || mapSize <= populatedUpTo ? MAP_POPULATE : 0), fd, mapStart);
    if (mapping == MAP_FAILED)
        return false;
    // A file that is still growing is read instead, to its real end.
    char next;
    if (pread(fd, &next, 1, status.st_size) != 0 || lseek(fd, status.st_size, SEEK_SET) < 0) {
        munmap(mapping, static_cast<size_t>(mapSize));
        return false;
    }
    m_mapping = mapping;
    m_mappingSize = mapSize;
    m_bytes = QByteArrayView(static_cast<const char *>(mapping) + (position - mapStart),
                             static_cast<qsizetype>(status.st_size - position));
    return true;
}

void StandardInput::read(int fd, qsizetype readLimit)
{
    // A larger pipe buffer lets the writer run further ahead between two reads.
    (void)fcntl(fd, F_SETPIPE_SZ, PipeSize);
    readMore(fd, readLimit);
}

void StandardInput::readRest(int fd)
{
    if (!m_atEnd && !m_error)
        readMore(fd, -1);
}

void StandardInput::readMore(int fd, qsizetype readLimit)
{
    qsizetype used = m_bytes.size();
    m_atEnd = true;
    for (;;) {
        if (used == readLimit) {
            m_atEnd = false;
            break;
        }
        if (used == m_mappingSize) {
            qsizetype grown = m_mappingSize ? m_mappingSize * 2 : ReadStart;
            if (readLimit >= 0)
                grown = std::min(grown, readLimit);
            void *memory = m_mapping ? mremap(m_mapping, static_cast<size_t>(m_mappingSize),
                                              static_cast<size_t>(grown), MREMAP_MAYMOVE)
                                     : mmap(nullptr, static_cast<size_t>(grown), PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) {
                m_error = errno;
                return;
            }
            m_mapping = memory;
            m_mappingSize = grown;
            adviseHugePages(static_cast<char *>(m_mapping), m_mappingSize);
        }
        char *buffer = static_cast<char *>(m_mapping);
        const qsizetype room = std::min(m_mappingSize - used, MaxTransfer);
        const ssize_t count = ::read(fd, buffer + used, static_cast<size_t>(room));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return;
        }
        if (count == 0)
            break;
        used += count;
    }
    m_bytes = QByteArrayView(static_cast<const char *>(m_mapping), used);
}

qsizetype readFully(int fd, char *buffer, qsizetype size)
{
    qsizetype used = 0;
    while (used < size) {
        const ssize_t count =
            ::read(fd, buffer + used, static_cast<size_t>(std::min(size - used, MaxTransfer)));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (count == 0)
            break;
        used += count;
    }
    return used;
}

int openUnlinkedTemporaryFile(QString *folder)
{
    // The folders stay the bytes the environment holds: a name that is not text in the
    // locale's encoding would not survive the way through a QString.
    QByteArrayList folders;
    if (const QByteArray temporary = qgetenv("TMPDIR"); temporary.startsWith('/'))
        folders.append(temporary);
    folders.append(QByteArrayLiteral("/tmp"));
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); runtime.startsWith('/'))
        folders.append(runtime);
    for (const QByteArray &path : std::as_const(folders)) {
        *folder = QFile::decodeName(path);
        int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            // A file system without O_TMPFILE: a named file, unlinked at once.
            QByteArray name = path + "/pelko-quote-XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0)
                ::unlink(name.constData());
        }
        if (fd >= 0)
            return fd;
    }
    return -1;
}

int copyFileTo(int file, int fd, bool *readFailed)
{
    *readFailed = false;
    struct stat status;
    if (fstat(file, &status) != 0) {
        *readFailed = true;
        return errno;
    }
    // sendfile(2) copies inside the kernel; outputs that it cannot write to (a terminal, say)
    // are written the ordinary way.
    off_t offset = 0;
    while (offset < status.st_size) {
        const ssize_t count = ::sendfile(
            fd, file, &offset, static_cast<size_t>(std::min<off_t>(status.st_size - offset, MaxTransfer)));
        if (count > 0)
            continue;
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EINVAL || errno == ENOSYS))
            break;
        if (count == 0) { // the file is shorter than it was
            *readFailed = true;
            return EIO;
        }
        return errno;
    }
    constexpr qsizetype BufferSize = 1024 * 1024;
    std::unique_ptr<char[]> buffer;
    while (offset < status.st_size) {
        if (!buffer)
            buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
        const ssize_t count = ::pread(file, buffer.get(), BufferSize, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            *readFailed = true;
            return count < 0 ? errno : EIO;
        }
        if (const int error = writeAll(fd, QByteArrayView(buffer.get(), count)))
            return error;
        offset += count;
    }
    return 0;
}

std::optional<OutputStart> retractableStart(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const int flags = fcntl(fd, F_GETFL);
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    if (flags < 0 || offset < 0)
        return std::nullopt;
    // Writes below the end would replace what the file held, which no truncation brings back.
    if (!(flags & O_APPEND) && offset < status.st_size)
        return std::nullopt;
    // An append-only file (chattr +a) and a sealed memory file refuse to be shortened.
    if (int attributes = 0; ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_APPEND_FL))
        return std::nullopt;
    if (const int seals = fcntl(fd, F_GET_SEALS); seals > 0 && (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)))
        return std::nullopt;
    return OutputStart{status.st_size, offset};
}

int retract(int fd, const OutputStart &start)
{
    while (ftruncate(fd, start.size) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return lseek(fd, start.offset, SEEK_SET) < 0 ? errno : 0;
}

bool discardsWrites(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

struct BackgroundWriter::Shared
{
    static constexpr int BufferCount = 16;
    static constexpr qsizetype BufferSize = 256 * 1024;

    // Left uninitialized: every byte is written before it is read, so clearing the 4 MiB
    // first would be work for nothing.
    struct Buffer
    {
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(BufferSize);
        qsizetype used = 0;
    };

    explicit Shared(int fd)
        : fd(fd)
    {}

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return full > 0 || stopping; });
            if (full == 0)
                return;
            Buffer &buffer = buffers[first];
            lock.unlock();
            const int result = error ? error : writeAll(fd, QByteArrayView(buffer.data.get(), buffer.used));
            lock.lock();
            error = result;
            first = (first + 1) % BufferCount;
            --full;
            changed.notify_all();
        }
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable changed;
    Buffer buffers[BufferCount];
    int first = 0; // the oldest full buffer
    int full = 0;  // full buffers, from first on
    int error = 0;
    bool stopping = false;
    std::thread thread;
};

BackgroundWriter::BackgroundWriter(int fd)
    : m_shared(std::make_unique<Shared>(fd))
{
    try {
        m_shared->thread = std::thread([shared = m_shared.get()] { shared->run(); });
    } catch (const std::system_error &) {
        // No thread to be had (a limit on processes, say): the pieces are written at once.
    }
}

BackgroundWriter::~BackgroundWriter()
{
    finish();
}

bool BackgroundWriter::write(QByteArrayView data)
{
    Shared &shared = *m_shared;
    if (!shared.thread.joinable()) {
        if (!shared.error)
            shared.error = writeAll(shared.fd, data);
        return shared.error == 0;
    }
    while (!data.isEmpty()) {
        int slot;
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock,
                                [&shared] { return shared.full < Shared::BufferCount || shared.error; });
            if (shared.error)
                return false;
            // The thread reads only the full buffers, so this one is the caller's until it is counted.
            slot = (shared.first + shared.full) % Shared::BufferCount;
        }
        Shared::Buffer &buffer = shared.buffers[slot];
        buffer.used = std::min(data.size(), Shared::BufferSize);
        std::memcpy(buffer.data.get(), data.data(), static_cast<size_t>(buffer.used));
        data = data.sliced(buffer.used);
        {
            const std::lock_guard lock(shared.mutex);
            ++shared.full;
        }
        shared.changed.notify_all();
    }
    return true;
}

int BackgroundWriter::finish()
{
    Shared &shared = *m_shared;
    if (shared.thread.joinable()) {
        {
            const std::lock_guard lock(shared.mutex);
            shared.stopping = true;
        }
        shared.changed.notify_all();
        shared.thread.join();
    }
    return shared.error;
}

int writeAll(int fd, QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, p, static_cast<size_t>(std::min(left, MaxTransfer)));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += count;
        left -= count;
    }
    return 0;
}

int writeAll(int fd, std::span<const QByteArrayView> spans)
{
    constexpr std::size_t MostSpans = IOV_MAX < 1024 ? IOV_MAX : 1024;
    iovec vectors[MostSpans];
    std::size_t next = 0; // the first span not yet in vectors
    qsizetype done = 0;   // bytes of spans[next] already written
    while (next < spans.size()) {
        // As many spans as one call takes, at most MaxTransfer bytes in all.
        std::size_t count = 0;
        qsizetype bytes = 0;
        for (std::size_t i = next; i < spans.size() && count < MostSpans && bytes < MaxTransfer; ++i) {
            const qsizetype skip = i == next ? done : 0;
            const qsizetype size = std::min(spans[i].size() - skip, MaxTransfer - bytes);
            if (size == 0)
                continue;
            vectors[count].iov_base = const_cast<char *>(spans[i].data() + skip);
            vectors[count].iov_len = static_cast<size_t>(size);
            ++count;
            bytes += size;
        }
        if (count == 0)
            break;
        const ssize_t written = ::writev(fd, vectors, int(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Steps over what went out: whole spans, then part of the next one.
        qsizetype left = written;
        while (next < spans.size() && left >= spans[next].size() - done) {
            left -= spans[next].size() - done;
            done = 0;
            ++next;
        }
        done += left;
    }
    return 0;
}

} // namespace pelko
