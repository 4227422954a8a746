#include "desktop/backgroundread.h"

#include <QEventLoop>
#include <QScopedValueRollback>
#include <atomic>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace pelko {

namespace {

thread_local bool running = false;

} // namespace

bool BackgroundRead::isRunning()
{
    return running;
}

ClipboardText BackgroundRead::run(const Job &job)
{
    if (running)
        return {QString(), ClipboardProblem::Busy};
    const QScopedValueRollback<bool> guard(running, true);

    const int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0)
        return job(-1);

    QEventLoop loop;
    ClipboardText result;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        result = job(cancelFd);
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
    if (interrupted)
        return {QString(), ClipboardProblem::Interrupted};
    return result;
}

} // namespace pelko
