#include "desktop/backgroundread.h"

#include <QEventLoop>
#include <QScopedValueRollback>
#include <algorithm>
#include <atomic>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace pelko {

namespace {

thread_local bool running = false;

// The pieces a text at hand is handed over in, between which a cancellation is seen.
constexpr qsizetype HandOverPiece = 4 << 20;

bool isCancelled(int cancelFd)
{
    pollfd cancel{cancelFd, POLLIN, 0};
    return cancelFd >= 0 && ::poll(&cancel, 1, 0) > 0;
}

} // namespace

bool BackgroundRead::isRunning()
{
    return running;
}

ClipboardText BackgroundRead::run(const Job &job)
{
    ClipboardText result;
    const ClipboardProblem ended = runJob([&](int cancelFd) { result = job(cancelFd); });
    if (ended != ClipboardProblem::None)
        return {QString(), ended};
    return result;
}

ClipboardUtf8Text BackgroundRead::runUtf8(const Utf8Job &job)
{
    ClipboardUtf8Text result;
    const ClipboardProblem ended = runJob([&](int cancelFd) { result = job(cancelFd); });
    if (ended != ClipboardProblem::None) {
        result = {};
        result.problem = ended;
    }
    return result;
}

ClipboardProblem BackgroundRead::handOver(QByteArrayView utf8, Utf8TextSink &sink)
{
    ClipboardProblem problem = ClipboardProblem::None;
    const ClipboardProblem ended = runJob([&](int cancelFd) {
        while (!utf8.isEmpty() && problem == ClipboardProblem::None) {
            if (isCancelled(cancelFd)) {
                problem = ClipboardProblem::Interrupted;
                return;
            }
            qsizetype length = std::min(utf8.size(), HandOverPiece);
            // Back to where a character starts, so that the piece ends where one ends.
            while (length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
                --length;
            problem = sink.take(utf8.first(length));
            utf8 = utf8.sliced(length);
        }
    });
    return ended != ClipboardProblem::None ? ended : problem;
}

ClipboardProblem BackgroundRead::runJob(const std::function<void(int cancelFd)> &job)
{
    if (running)
        return ClipboardProblem::Busy;
    const QScopedValueRollback<bool> guard(running, true);

    const int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) {
        job(-1);
        return ClipboardProblem::None;
    }

    QEventLoop loop;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        job(cancelFd);
        done = true;
        // Queued: the loop may not have started yet, and it belongs to the other thread.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Input is handled too: a click meanwhile finds the read under way and is turned down.
    if (!done)
        loop.exec();
    bool interrupted = false;
    if (!done) {
        // The loop was ended from outside: the program is going away.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(cancelFd, &one, sizeof one);
        interrupted = true;
    }
    worker.join();
    ::close(cancelFd);
    return interrupted ? ClipboardProblem::Interrupted : ClipboardProblem::None;
}

} // namespace pelko
