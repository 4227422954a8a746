#include "desktop/readdeadline.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace pelko {

ReadDeadline::ReadDeadline(const ReadLimits &limits)
    : m_limits(limits)
    , m_start(Clock::now())
    , m_lastHeard(m_start)
{}

void ReadDeadline::heard()
{
    m_lastHeard = Clock::now();
}

ReadDeadline::Wait ReadDeadline::wait(int fd, int cancelFd) const
{
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point silenceEnds = m_lastHeard + m_limits.silence;
        const Clock::time_point overallEnds = m_start + m_limits.overall;
        if (now >= overallEnds)
            return Wait::TooLong;
        if (now >= silenceEnds)
            return Wait::Silent;
        const auto left = ceil<milliseconds>(std::min(silenceEnds, overallEnds) - now).count();
        pollfd waits[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        const int ready = ::poll(waits, cancelFd >= 0 ? 2 : 1, int(std::min<long long>(left, 60000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (ready == 0)
            continue;
        if (cancelFd >= 0 && waits[1].revents != 0)
            return Wait::Cancelled;
        if (waits[0].revents & POLLIN)
            return Wait::Ready;
        // Hung up with nothing left to read, or an error: a read now returns what there is.
        if (waits[0].revents & POLLHUP)
            return Wait::Ready;
        return Wait::Failed;
    }
}

} // namespace pelko
