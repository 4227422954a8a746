#include "cli/parallelquotation.h"

#include "cli/standardstreams.h"
#include "quoting/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <linux/futex.h>
#include <memory>
#include <new>
#include <sched.h>
#include <span>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pelko {

int availableWorkers()
{
    constexpr int MaxWorkers = 8;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return std::clamp(CPU_COUNT(&cpus), 1, MaxWorkers);
}

namespace {

using Result = ParallelQuotationResult;
using Outcome = ParallelQuotationResult::Outcome;

// The text is looked at in windows of this size at most; each window's piece starts just
// after the window's first LF and runs to just after the next window's first LF.
constexpr qsizetype LargestWindow = 1024 * 1024;
constexpr qsizetype SmallestWindow = 32 * 1024;
// What the quotation of one piece may take at worst (every line empty): heavily decorated
// lines make the windows smaller, so that the buffers held stay bounded. A piece that runs
// across many windows is one long line but for its ends, and that line is not copied.
constexpr qsizetype QuotationBudget = 4 * 1024 * 1024;

// One window's piece of the text.
struct TextPiece
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool first = false;
    bool last = false;
    bool empty = true; // nothing to check and no quotation, not even a frame
};

enum class Work { Check, Quote, CheckAndQuote };

// A number that threads sleep on until it changes. Unlike std::atomic::wait, a waiter does not
// spin first: on two processors a spinning writer takes the time from the threads it waits for.
class WaitableNumber
{
public:
    explicit WaitableNumber(int value)
        : m_value(value)
    {}

    int load() const { return m_value.load(std::memory_order_acquire); }
    void store(int value)
    {
        m_value.store(value, std::memory_order_seq_cst);
        // A waiter counts itself before it looks at the value: either it is seen here, or it
        // sees the new value and does not sleep.
        if (m_sleepers.load(std::memory_order_seq_cst) > 0)
            futex(FUTEX_WAKE_PRIVATE, std::numeric_limits<int>::max());
    }
    // Sleeps while the number is still old; may come back early.
    void waitWhile(int old)
    {
        m_sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (m_value.load(std::memory_order_seq_cst) == old)
            futex(FUTEX_WAIT_PRIVATE, old);
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

    void futex(int operation, int value)
    {
        (void)syscall(SYS_futex, reinterpret_cast<int *>(&m_value), operation, value, nullptr, nullptr, 0);
    }

    std::atomic<int> m_value;
    std::atomic<int> m_sleepers{0};
};

// The threads take the windows one after the other and hand them over without a lock: each
// slot says which window it holds once that is ready, and the writing thread says up to which
// window it has written, which frees their slots. A thread sleeps only when what it waits for
// is not there yet, and is woken only by the change it waits for.
class ParallelJob
{
public:
    ParallelJob(QByteArrayView text, const QuoteOptions &options, LineBreakRules rules, int fd, Work work,
                int workers, qsizetype lineOverhead)
        : m_text(text)
        , m_options(options)
        , m_rules(rules)
        , m_fd(fd)
        , m_work(work)
    {
        // Several pieces for each thread, so that the threads end together, and none larger
        // than the buffers may hold. Where the output keeps nothing, smaller pieces pay: the
        // fewer bytes the buffers take, the fewer fresh pages the kernel must clear, each at
        // the cost of a fault. Into a file, writing is what the others wait for, and fewer,
        // larger writes go faster.
        const qsizetype piecesPerWorker = discardsWrites(fd) ? 16 : 8;
        m_window = std::clamp(text.size() / (piecesPerWorker * qsizetype(std::max(1, workers))),
                              SmallestWindow, LargestWindow);
        m_window = std::max(SmallestWindow, std::min(m_window, QuotationBudget / (lineOverhead + 2)));
        m_tasks = int(std::max<qsizetype>(1, (text.size() + m_window - 1) / m_window));
        m_wanted = std::min(std::max(1, workers), m_tasks);
    }

    ~ParallelJob()
    {
        stopWorkers();
        m_slots.reset();
        if (m_buffers)
            munmap(m_buffers, std::size_t(m_buffersSize));
    }

    Result run()
    {
        // Two pieces more than threads: a thread that finishes a piece finds the next one free
        // while the last ones are written.
        m_slotCount = m_wanted + 2;
        m_slots = std::make_unique<Slot[]>(std::size_t(m_slotCount));
        mapSlotBuffers();
        m_threads = std::vector<std::thread>(std::size_t(m_wanted));
        startThread(0);
        if (!m_threads[0].joinable())
            return {Outcome::NoThreads};
        Result result = writeInOrder();
        stopWorkers();
        return result;
    }

private:
    struct Slot
    {
        WaitableNumber task{-1}; // the window whose piece it holds, once that is ready
        TextPiece piece;
        qsizetype invalidAt = -1;
        bool noMemory = false;
        std::span<const QByteArrayView> quotation;
        std::unique_ptr<Utf8PieceQuoter> quoter;
    };

    // One stretch of memory for the quotations of all slots, each slot's twice a window: a
    // quotation seldom needs more, and one that does moves to a buffer of its own. Pages that no
    // quotation reaches are never given.
    void mapSlotBuffers()
    {
        m_slotCapacity = (2 * m_window + 4095) & ~qsizetype(4095);
        const qsizetype size = m_slotCapacity * m_slotCount;
        void *memory =
            mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return; // each quoter gets a buffer of its own then
        m_buffers = static_cast<char *>(memory);
        m_buffersSize = size;
    }

    // The offset just after the first LF in [from, to), or -1.
    qsizetype cutIn(qsizetype from, qsizetype to) const
    {
        if (from >= to)
            return -1;
        const void *lf = std::memchr(m_text.data() + from, '\n', std::size_t(to - from));
        return lf ? static_cast<const char *>(lf) - m_text.data() + 1 : -1;
    }

    // Window k's piece starts just after the first LF at or after k * window - 1 (the text's
    // start for the first window) and ends where the next window's starts. A window without an
    // LF has an empty piece: the one before it runs on across it.
    TextPiece pieceOf(qsizetype k) const
    {
        const qsizetype size = m_text.size();
        TextPiece piece;
        if (k > 0) {
            piece.begin = cutIn(k * m_window - 1, std::min(size, (k + 1) * m_window - 1));
            if (piece.begin < 0 || piece.begin == size)
                return {};
        }
        piece.end = size;
        if (k + 1 < m_tasks) {
            if (const qsizetype next = cutIn((k + 1) * m_window - 1, size); next >= 0)
                piece.end = next;
        }
        piece.first = k == 0;
        piece.last = piece.end == size;
        piece.empty = false;
        return piece;
    }

    void prepare(Slot &slot, int k, const TextPiece &piece) const
    {
        slot.piece = piece;
        slot.invalidAt = -1;
        slot.noMemory = false;
        slot.quotation = {};
        const QByteArrayView text = m_text.sliced(slot.piece.begin, slot.piece.end - slot.piece.begin);
        if (m_work != Work::Quote) {
            if (const qsizetype bad = indexOfInvalidUtf8(text); bad >= 0) {
                slot.invalidAt = slot.piece.begin + bad;
                return;
            }
        }
        if (m_work == Work::Check)
            return;
        try {
            if (!slot.quoter) {
                slot.quoter = std::make_unique<Utf8PieceQuoter>(m_options, m_rules);
                if (m_buffers)
                    slot.quoter->setSpanBuffer(m_buffers + (k % m_slotCount) * m_slotCapacity,
                                               m_slotCapacity);
            }
            slot.quotation = slot.quoter->quoteAsSpans(text, slot.piece.first, slot.piece.last);
        } catch (const std::bad_alloc &) {
            slot.noMemory = true;
        }
    }

    // Each thread starts two more before it takes a piece, so that starting them (some tens of
    // microseconds each) goes on while the first ones work, and the last starts soon.
    void startThread(int index)
    {
        if (index >= m_wanted || m_stopping.load())
            return;
        try {
            m_threads[std::size_t(index)] = std::thread([this, index] { work(index); });
        } catch (const std::system_error &) {
            // Fewer threads then; with none, the caller quotes without.
        }
    }

    void work(int index)
    {
        startThread(2 * index + 1);
        startThread(2 * index + 2);
        m_running.fetch_add(1, std::memory_order_relaxed);
        for (;;) {
            if (m_stopping.load(std::memory_order_relaxed))
                return;
            const int k = m_next.fetch_add(1, std::memory_order_relaxed);
            if (k >= m_tasks)
                return;
            takeWindow(k, [this, k] { return waitForSlot(k); });
        }
    }

    // Whether window k has a piece of its own: whether an LF other than the text's last byte
    // lies in it, counted from one byte before its start.
    bool hasPiece(int k) const
    {
        if (k == 0)
            return true;
        const qsizetype begin = cutIn(k * m_window - 1, std::min(m_text.size(), (k + 1) * m_window - 1));
        return begin >= 0 && begin < m_text.size();
    }

    // Waits until window k's slot is free: until the last window before k with a piece that
    // uses the same slot has been written. Windows without one never use their slot, so with
    // long lines the pieces in hand may lie many windows apart. False when the job stops.
    bool waitForSlot(int k)
    {
        int written = m_written.load();
        for (int before = k - m_slotCount; before >= written; before -= m_slotCount) {
            if (!hasPiece(before))
                continue;
            for (; written <= before; written = m_written.load())
                m_written.waitWhile(written);
            break;
        }
        return !m_stopping.load(std::memory_order_relaxed);
    }

    // Checks and quotes window k's piece into its slot, once slotFree() has said that the slot
    // may be used; a window without a piece of its own is part of the piece before it, and
    // nothing waits for it.
    template<typename SlotFree> void takeWindow(int k, SlotFree &&slotFree)
    {
        const TextPiece piece = pieceOf(k);
        if (piece.empty || !slotFree())
            return;
        Slot &slot = m_slots[std::size_t(k % m_slotCount)];
        prepare(slot, k, piece);
        slot.task.store(k);
    }

    // The writing thread takes a window itself while it waits, as long as some threads have not
    // begun yet (a thread that has just been started may take long to get a processor) and a
    // window is left whose slot is free already. Once they all work, it only writes: writing to
    // a file is what the others wait for.
    bool helpWhileWaiting(int written)
    {
        if (m_running.load(std::memory_order_relaxed) == m_wanted)
            return false;
        int k = m_next.load(std::memory_order_relaxed);
        do {
            if (k >= m_tasks || k >= written + m_slotCount)
                return false;
        } while (!m_next.compare_exchange_weak(k, k + 1, std::memory_order_relaxed));
        takeWindow(k, [] { return true; });
        return true;
    }

    Result writeInOrder()
    {
        Result result;
        // The first window always has a piece, and each piece ends where the next one begins:
        // the windows between them have none and are passed over.
        for (int k = 0;;) {
            Slot &slot = m_slots[std::size_t(k % m_slotCount)];
            for (int task = slot.task.load(); task != k; task = slot.task.load()) {
                if (!helpWhileWaiting(k))
                    slot.task.waitWhile(task);
            }
            if (slot.invalidAt >= 0)
                return {Outcome::Invalid, slot.invalidAt, 0, result.written};
            if (slot.noMemory)
                return {Outcome::NoMemory, -1, 0, result.written};
            if (!slot.quotation.empty()) {
                result.written = true;
                if (const int error = writeAll(m_fd, slot.quotation))
                    return {Outcome::WriteFailed, -1, error, result.written};
            }
            if (slot.piece.last)
                return result;
            // The next piece starts just after the LF that ends this one, in the window whose
            // search for its first LF (from one byte before its start) found that LF.
            k = int(slot.piece.end / m_window);
            m_written.store(k);
        }
    }

    void stopWorkers()
    {
        m_stopping.store(true);
        // Every slot counts as free, so that no thread waits for one any more.
        m_written.store(std::numeric_limits<int>::max() - m_slotCount);
        // A thread has started its two, or failed to, before it ends: joined in this order,
        // each thread's parent has been joined before it.
        for (std::thread &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    const QByteArrayView m_text;
    const QuoteOptions &m_options;
    const LineBreakRules m_rules;
    const int m_fd;
    const Work m_work;
    qsizetype m_window = LargestWindow;
    int m_tasks = 1;
    int m_wanted = 1; // threads to start
    int m_slotCount = 1;

    char *m_buffers = nullptr; // the slots' quotations, one after the other
    qsizetype m_buffersSize = 0;
    qsizetype m_slotCapacity = 0;
    std::unique_ptr<Slot[]> m_slots;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_running{0}; // threads that have started working
    std::atomic<int> m_next{0};    // the next window for a thread to take
    WaitableNumber m_written{0};   // the window up to which every quotation has been written
    std::atomic<bool> m_stopping{false};
};

} // namespace

ParallelQuotationResult quoteInParallel(QByteArrayView text, const QuoteOptions &options,
                                        LineBreakRules rules, int fd, int workers, bool checkFirst)
{
    try {
        const qsizetype overhead = Utf8PieceQuoter(options, rules).lineOverhead();
        if (checkFirst) {
            const Result checked =
                ParallelJob(text, options, rules, fd, Work::Check, workers, overhead).run();
            if (checked.outcome != Outcome::Done)
                return checked;
        }
        return ParallelJob(text, options, rules, fd, checkFirst ? Work::Quote : Work::CheckAndQuote, workers,
                           overhead)
            .run();
    } catch (const std::bad_alloc &) {
        return {Outcome::NoMemory};
    }
}

} // namespace pelko
