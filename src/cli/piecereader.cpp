#include "cli/piecereader.h"

#include "cli/standardstreams.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace pelko {

struct PieceReader::Shared
{
    static constexpr int BufferCount = 4;

    Shared(int fd, qsizetype pieceSize)
        : fd(fd)
        , pieceSize(pieceSize)
    {
        for (auto &buffer : buffers)
            buffer.data = std::make_unique_for_overwrite<char[]>(std::size_t(Headroom + pieceSize));
    }

    // Reads one piece into the buffer at slot; false when it was the last.
    bool readInto(int slot)
    {
        Buffer &buffer = buffers[slot];
        buffer.size = readFully(fd, buffer.data.get() + Headroom, pieceSize);
        buffer.error = buffer.size < 0 ? errno : 0;
        return buffer.size == pieceSize;
    }

    void run()
    {
        for (int slot = 0;; slot = (slot + 1) % BufferCount) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return ready < BufferCount || stopping; });
                if (stopping)
                    return;
            }
            const bool more = readInto(slot);
            {
                const std::lock_guard lock(mutex);
                ++ready;
                ended = !more;
            }
            changed.notify_all();
            if (!more)
                return;
        }
    }

    struct Buffer
    {
        std::unique_ptr<char[]> data;
        qsizetype size = 0;
        int error = 0;
    };

    const int fd;
    const qsizetype pieceSize;
    Buffer buffers[BufferCount];
    std::mutex mutex;
    std::condition_variable changed;
    int ready = 0;      // buffers read and not yet given back, the one handed out included
    int taken = -1;     // the slot of the piece handed out last
    bool ended = false; // the last piece has been read
    bool stopping = false;
    bool threaded = false;
    std::thread thread;
};

PieceReader::PieceReader(int fd, qsizetype pieceSize)
    : m_shared(std::make_shared<Shared>(fd, pieceSize))
{
    try {
        // The thread keeps what it reads into alive, even when it is left running at the end.
        m_shared->thread = std::thread([shared = m_shared] { shared->run(); });
        m_shared->threaded = true;
    } catch (const std::system_error &) {
        // No thread to be had: each piece is read when it is taken.
    }
}

PieceReader::~PieceReader()
{
    Shared &shared = *m_shared;
    if (!shared.thread.joinable())
        return;
    bool ended;
    {
        const std::lock_guard lock(shared.mutex);
        shared.stopping = true;
        ended = shared.ended;
    }
    shared.changed.notify_all();
    // Stopped before the end (bad input, a failed write), the thread may be waiting for input
    // that never comes, on a terminal say: it is left to the end of the program.
    if (ended)
        shared.thread.join();
    else
        shared.thread.detach();
}

PieceReader::Piece PieceReader::next()
{
    Shared &shared = *m_shared;
    const int slot = (shared.taken + 1) % Shared::BufferCount;
    if (!shared.threaded) {
        shared.readInto(slot);
    } else {
        std::unique_lock lock(shared.mutex);
        // The piece taken before is given back now.
        if (shared.taken >= 0) {
            --shared.ready;
            shared.changed.notify_all();
        }
        shared.changed.wait(lock, [&shared] { return shared.ready > 0; });
    }
    shared.taken = slot;
    const Shared::Buffer &buffer = shared.buffers[slot];
    return {buffer.data.get() + Headroom, buffer.size, buffer.error};
}

} // namespace pelko
