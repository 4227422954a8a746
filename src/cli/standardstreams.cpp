#include "cli/standardstreams.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

StandardInput::StandardInput(int fd)
{
    if (!map(fd))
        read(fd);
}

StandardInput::~StandardInput()
{
    if (m_mapping)
        munmap(m_mapping, static_cast<size_t>(m_mappingSize));
}

bool StandardInput::map(int fd)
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
        mmap(nullptr, static_cast<size_t>(mapSize), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, mapStart);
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

void StandardInput::read(int fd)
{
    // A larger pipe buffer lets the writer run further ahead between two reads.
    (void)fcntl(fd, F_SETPIPE_SZ, PipeSize);
    qsizetype used = 0;
    for (;;) {
        if (used == m_mappingSize) {
            const qsizetype grown = m_mappingSize ? m_mappingSize * 2 : ReadStart;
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

} // namespace pelko
