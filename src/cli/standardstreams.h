#pragma once

#include <QByteArrayView>

namespace pelko {

// Everything that a file descriptor delivers from its current offset to its end.
//
// A regular file is mapped into memory instead of being copied: that costs neither a copy nor
// fresh memory, which the kernel would first have to clear. Once the file is mapped, the
// descriptor's offset is moved to its end, as reading it would have done. A file that shrinks
// while it is mapped raises SIGBUS on access, so the program must handle that signal. Pipes,
// terminals and files that cannot be mapped are read into anonymous memory that doubles as it
// fills; mremap(2) grows it in place or moves its pages, never copying them.
class StandardInput
{
public:
    explicit StandardInput(int fd);
    ~StandardInput();
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;

    QByteArrayView bytes() const { return m_bytes; }
    int error() const { return m_error; } // 0, or the errno of the read that failed

private:
    bool map(int fd);
    void read(int fd);

    void *m_mapping = nullptr; // the file, or the memory it was read into
    qsizetype m_mappingSize = 0;
    QByteArrayView m_bytes;
    int m_error = 0;
};

// Writes all of data with write(2), retrying partial and interrupted writes; 0 or the errno
// of the write that failed.
int writeAll(int fd, QByteArrayView data);

} // namespace pelko
