#include "cli/parallelquotation.h"

#include "cli/standardstreams.h"
#include "quoting/utf8.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <system_error>
#include <thread>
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
constexpr qsizetype SmallestWindow = 64 * 1024;
// What the quotation of one piece may take at worst (every line empty): heavily decorated
// lines make the windows smaller, so that the buffers held stay bounded.
constexpr qsizetype QuotationBudget = 4 * 1024 * 1024;
// A piece longer than this (a line of many megabytes) is not copied into a buffer: the writing
// thread quotes it straight to the output, where long lines go as they are.
constexpr qsizetype LongestBufferedPiece = 4 * 1024 * 1024;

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

class ParallelJob
{
public:
    ParallelJob(QByteArrayView text, const QuoteOptions &options, LineBreakRules rules, int fd, Work work,
                int workers, Utf8PieceQuoter &writerQuoter)
        : m_text(text)
        , m_options(options)
        , m_rules(rules)
        , m_fd(fd)
        , m_work(work)
        , m_writerQuoter(writerQuoter)
    {
        // Some eight pieces for each thread, so that the threads end together, and none larger
        // than the buffers may hold: the fewer bytes the buffers take, the fewer fresh pages
        // the kernel must clear for them.
        const qsizetype overhead = writerQuoter.lineOverhead();
        m_window =
            std::clamp(text.size() / (8 * qsizetype(std::max(1, workers))), SmallestWindow, LargestWindow);
        m_window = std::max(SmallestWindow, std::min(m_window, QuotationBudget / (overhead + 2)));
        m_tasks = std::max<qsizetype>(1, (text.size() + m_window - 1) / m_window);
        m_wanted = int(std::min<qsizetype>(std::max(1, workers), m_tasks));
    }

    ~ParallelJob() { stopWorkers(); }

    Result run()
    {
        // Two pieces more than threads: a thread that finishes a piece finds the next one free
        // while the last ones are written.
        m_slots = std::vector<Slot>(std::size_t(m_wanted) + 2);
        m_threads = std::vector<std::thread>(std::size_t(m_wanted));
        startThread(0);
        if (m_started == 0)
            return {Outcome::NoThreads};
        Result result = writeInOrder();
        stopWorkers();
        return result;
    }

private:
    struct Slot
    {
        qsizetype task = -1; // the window whose piece it holds, once that is ready
        TextPiece piece;
        qsizetype invalidAt = -1;
        bool noMemory = false;
        bool straight = false; // too long for a buffer: the writing thread quotes it
        QByteArrayView quotation;
        std::unique_ptr<Utf8PieceQuoter> quoter;
    };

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

    void prepare(Slot &slot, qsizetype k) const
    {
        slot.piece = pieceOf(k);
        slot.invalidAt = -1;
        slot.noMemory = false;
        slot.straight = false;
        slot.quotation = {};
        if (slot.piece.empty)
            return;
        const QByteArrayView text = m_text.sliced(slot.piece.begin, slot.piece.end - slot.piece.begin);
        if (m_work != Work::Quote) {
            if (const qsizetype bad = indexOfInvalidUtf8(text); bad >= 0) {
                slot.invalidAt = slot.piece.begin + bad;
                return;
            }
        }
        if (m_work == Work::Check)
            return;
        if (text.size() > LongestBufferedPiece) {
            slot.straight = true;
            return;
        }
        try {
            if (!slot.quoter)
                slot.quoter = std::make_unique<Utf8PieceQuoter>(m_options, m_rules);
            slot.quotation = slot.quoter->quote(text, slot.piece.first, slot.piece.last);
        } catch (const std::bad_alloc &) {
            slot.noMemory = true;
        }
    }

    // Each thread starts the next one before it takes a piece, so that starting them (some tens
    // of microseconds each) goes on while the first ones work.
    void startThread(int index)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (index >= m_wanted || m_stopping)
                return;
        }
        try {
            m_threads[std::size_t(index)] = std::thread([this, index] { work(index); });
            const std::lock_guard lock(m_mutex);
            m_started = std::max(m_started, index + 1);
        } catch (const std::system_error &) {
            const std::lock_guard lock(m_mutex);
            m_wanted = index; // fewer threads then; with none, the caller quotes without
        }
    }

    void work(int index)
    {
        startThread(index + 1);
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_stopping || m_next == m_tasks)
                return;
            const qsizetype k = m_next++;
            // The slot is free once the piece it held before has been written.
            m_changed.wait(lock, [&] { return m_stopping || k < m_written + qsizetype(m_slots.size()); });
            if (m_stopping)
                return;
            Slot &slot = m_slots[std::size_t(k % qsizetype(m_slots.size()))];
            lock.unlock();
            prepare(slot, k);
            lock.lock();
            slot.task = k;
            m_changed.notify_all();
        }
    }

    Result writeInOrder()
    {
        Result result;
        for (qsizetype k = 0; k < m_tasks; ++k) {
            Slot &slot = m_slots[std::size_t(k % qsizetype(m_slots.size()))];
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return slot.task == k; });
            }
            if (slot.invalidAt >= 0)
                return {Outcome::Invalid, slot.invalidAt, 0, result.written};
            if (slot.noMemory)
                return {Outcome::NoMemory, -1, 0, result.written};
            if (!slot.piece.empty && m_work != Work::Check) {
                int error = 0;
                if (slot.straight) {
                    const QByteArrayView text =
                        m_text.sliced(slot.piece.begin, slot.piece.end - slot.piece.begin);
                    result.written = true;
                    try {
                        m_writerQuoter.quote(text, slot.piece.first, slot.piece.last,
                                             [this, &error](QByteArrayView part) {
                                                 error = writeAll(m_fd, part);
                                                 return error == 0;
                                             });
                    } catch (const std::bad_alloc &) {
                        return {Outcome::NoMemory, -1, 0, result.written};
                    }
                } else if (!slot.quotation.isEmpty()) {
                    result.written = true;
                    error = writeAll(m_fd, slot.quotation);
                }
                if (error)
                    return {Outcome::WriteFailed, -1, error, result.written};
            }
            {
                const std::lock_guard lock(m_mutex);
                m_written = k + 1;
            }
            m_changed.notify_all();
        }
        return result;
    }

    void stopWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        // A thread has started the next one, if any, before it ends.
        for (int i = 0;; ++i) {
            {
                const std::lock_guard lock(m_mutex);
                if (i >= m_started)
                    break;
            }
            m_threads[std::size_t(i)].join();
        }
        m_started = 0;
    }

    const QByteArrayView m_text;
    const QuoteOptions &m_options;
    const LineBreakRules m_rules;
    const int m_fd;
    const Work m_work;
    Utf8PieceQuoter &m_writerQuoter;
    qsizetype m_window = LargestWindow;
    qsizetype m_tasks = 1;
    int m_wanted = 1;  // threads to start
    int m_started = 0; // threads started

    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_next = 0;    // the next window for a thread to take
    qsizetype m_written = 0; // windows whose quotation has been written, in order
    bool m_stopping = false;
};

} // namespace

ParallelQuotationResult quoteInParallel(QByteArrayView text, const QuoteOptions &options,
                                        LineBreakRules rules, int fd, int workers, bool checkFirst)
{
    try {
        Utf8PieceQuoter writerQuoter(options, rules);
        if (checkFirst) {
            const Result checked =
                ParallelJob(text, options, rules, fd, Work::Check, workers, writerQuoter).run();
            if (checked.outcome != Outcome::Done)
                return checked;
        }
        return ParallelJob(text, options, rules, fd, checkFirst ? Work::Quote : Work::CheckAndQuote, workers,
                           writerQuoter)
            .run();
    } catch (const std::bad_alloc &) {
        return {Outcome::NoMemory};
    }
}

} // namespace pelko
