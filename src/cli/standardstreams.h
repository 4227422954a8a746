#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <sys/types.h>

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
    // Input that is read, not mapped, stops after readLimit bytes when one is given; atEnd()
    // then tells whether the descriptor has more. A mapped file's pages are all brought in at
    // once, unless it is larger than populatedUpTo (when one is given): the threads that read
    // it then bring them in side by side as they go.
    explicit StandardInput(int fd, qsizetype readLimit = -1, qsizetype populatedUpTo = -1);
    ~StandardInput();
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;

    QByteArrayView bytes() const { return m_bytes; }
    int error() const { return m_error; } // 0, or the errno of the read that failed
    bool atEnd() const { return m_atEnd; }
    // Reads on to the end, without a limit, what a limited read left.
    void readRest(int fd);
    // Gives the memory back; bytes() is empty afterwards.
    void release();

private:
    bool map(int fd, qsizetype populatedUpTo);
    void read(int fd, qsizetype readLimit);
    void readMore(int fd, qsizetype readLimit);

    void *m_mapping = nullptr; // the file, or the memory it was read into
    qsizetype m_mappingSize = 0;
    QByteArrayView m_bytes;
    int m_error = 0;
    bool m_atEnd = true;
};

// Reads into buffer until it is full or the input ends; the count read, or -1 with errno set.
qsizetype readFully(int fd, char *buffer, qsizetype size);

// Opens a new temporary file that no name leads to, so that it goes with the last descriptor
// whatever way the program ends: in $TMPDIR, else /tmp, else $XDG_RUNTIME_DIR. Returns the
// descriptor or -1; folder is set to where the file is or, on failure, to the last folder tried.
int openUnlinkedTemporaryFile(QString *folder);

// Copies file (a regular file) from its start to its end onto fd; 0 or the errno of the
// failure, with readFailed set when reading the file failed.
int copyFileTo(int file, int fd, bool *readFailed);

// Where a file descriptor stood before the program wrote to it.
struct OutputStart
{
    off_t size = 0;   // the file's size
    off_t offset = 0; // the descriptor's offset
};

// When fd is a regular file that writes only lengthen (it is open for appending, or its offset
// is at or beyond its end) and that may be shortened again, where it stands now: what is
// written from here on can be taken back. Nothing otherwise, for a pipe, a terminal, a file
// that writes would overwrite, or one that is append-only or sealed against shrinking.
std::optional<OutputStart> retractableStart(int fd);

// Cuts the file back to the size it had at start and moves the offset back; 0 or the errno of
// the failure.
int retract(int fd, const OutputStart &start);

// Whether fd is /dev/null, where whatever is written is gone at once.
bool discardsWrites(int fd);

// Writes pieces of data to a file descriptor from a thread of its own, so that the program
// makes the next pieces while the kernel takes the last ones. A few buffers are used over and
// over: the memory stays bounded and is not handed back to the kernel between pieces.
class BackgroundWriter
{
public:
    explicit BackgroundWriter(int fd);
    ~BackgroundWriter(); // waits for what is queued
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Queues a copy of data, waiting for a free buffer; false once a write has failed.
    bool write(QByteArrayView data);
    // Waits until everything queued is written; 0 or the errno of the write that failed.
    int finish();

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

// Writes all of data with write(2), retrying partial and interrupted writes; 0 or the errno
// of the write that failed.
int writeAll(int fd, QByteArrayView data);

// Writes the spans one after the other with writev(2), as many at a time as one call takes,
// retrying partial and interrupted writes; 0 or the errno of the write that failed.
int writeAll(int fd, std::span<const QByteArrayView> spans);

} // namespace pelko
