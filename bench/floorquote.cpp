// The smallest quoting loop, written only to find what a quoting filter could cost at best on
// this machine, for bench/compare-filters.sh:
//
//   pelko-floor-quote [--read] < INPUT > OUTPUT
//
// It puts ">" before every line and ends each with LF, dropping a CR before an LF: what
// "pelko-quote --mark '>' --no-rule --style 0 --no-html --lf" writes for text whose lines end
// with LF or CR LF (a lone CR is not a line end here). It finds line ends with memchr, gathers
// the output in one buffer of 1 MiB and writes that whenever it is full. A regular file is
// mapped, as pelko-quote maps it, unless --read is given; other input, and a file with --read,
// is read in blocks of 1 MiB. It links nothing but the C library, checks no UTF-8 and handles
// no error beyond reporting it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t Block = 1024 * 1024;
constexpr std::size_t OutputSize = 1024 * 1024;

class Output
{
public:
    bool flush()
    {
        const char *p = m_buffer.get();
        std::size_t left = m_used;
        while (left > 0) {
            const ssize_t count = ::write(STDOUT_FILENO, p, left);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                std::perror("pelko-floor-quote: write");
                return false;
            }
            p += count;
            left -= std::size_t(count);
        }
        m_used = 0;
        return true;
    }

    // Puts mark, then size bytes of data, then end (each of them may be empty).
    bool put(char mark, const char *data, std::size_t size, char end)
    {
        if (m_used + size + 2 <= OutputSize) {
            char *out = m_buffer.get() + m_used;
            if (mark)
                *out++ = mark;
            std::memcpy(out, data, size);
            out += size;
            if (end)
                *out++ = end;
            m_used = std::size_t(out - m_buffer.get());
            return true;
        }
        // A line longer than the room left: through the buffer in parts.
        if (mark && !putRaw(&mark, 1))
            return false;
        if (!putRaw(data, size))
            return false;
        return !end || putRaw(&end, 1);
    }

private:
    bool putRaw(const char *data, std::size_t size)
    {
        while (size > 0) {
            if (m_used == OutputSize && !flush())
                return false;
            const std::size_t part = std::min(size, OutputSize - m_used);
            std::memcpy(m_buffer.get() + m_used, data, part);
            m_used += part;
            data += part;
            size -= part;
        }
        return true;
    }

    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(OutputSize);
    std::size_t m_used = 0;
};

// Quotes text that arrives in blocks; a line may run across blocks.
class Quoter
{
public:
    bool write(const char *p, const char *end)
    {
        while (p != end) {
            const char mark = m_lineOpen ? '\0' : '>';
            const auto *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!lf) {
                // The line goes on in the next block; a CR at the end of this one waits to see
                // whether an LF follows it.
                const bool cr = end[-1] == '\r';
                if (!m_out.put(mark, "\r", m_pendingCr, '\0') ||
                    !m_out.put('\0', p, std::size_t(end - p - cr), '\0'))
                    return false;
                m_pendingCr = cr;
                m_lineOpen = true;
                return true;
            }
            bool ok;
            if (lf == p) {
                ok = m_out.put(mark, nullptr, 0, '\n'); // a held CR belongs to this line end
            } else {
                const bool cr = lf[-1] == '\r';
                ok = m_out.put(mark, "\r", m_pendingCr, '\0') &&
                     m_out.put('\0', p, std::size_t(lf - p - cr), '\n');
            }
            if (!ok)
                return false;
            m_pendingCr = false;
            m_lineOpen = false;
            p = lf + 1;
        }
        return true;
    }

    bool finish()
    {
        if (m_lineOpen && !m_out.put('\0', "\r", m_pendingCr, '\n'))
            return false;
        return m_out.flush();
    }

private:
    Output m_out;
    bool m_lineOpen = false;  // the last block ended inside a line
    bool m_pendingCr = false; // ... with a CR, held back
};

} // namespace

int main(int argc, char **argv)
{
    const bool read = argc > 1 && std::strcmp(argv[1], "--read") == 0;
    Quoter quoter;
    struct stat status;
    if (!read && fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        void *text = mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                          STDIN_FILENO, 0);
        if (text == MAP_FAILED) {
            std::perror("pelko-floor-quote: mmap");
            return 1;
        }
        const char *begin = static_cast<const char *>(text);
        return quoter.write(begin, begin + status.st_size) && quoter.finish() ? 0 : 1;
    }
    const auto input = std::make_unique_for_overwrite<char[]>(Block);
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, input.get(), Block);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            std::perror("pelko-floor-quote: read");
            return 1;
        }
        if (count == 0)
            break;
        if (!quoter.write(input.get(), input.get() + count))
            return 1;
    }
    return quoter.finish() ? 0 : 1;
}
