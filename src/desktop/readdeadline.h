#pragma once

#include <QtGlobal>
#include <chrono>
#include <limits>

namespace pelko {

// How long a read of the clipboard may wait for the program that holds it.
struct ReadLimits
{
    // The longest stretch of silence: no answer to a request, no piece of the text.
    std::chrono::milliseconds silence{5000};
    // The whole read, however the text trickles in. A large text is handed over in well under
    // this (a gigabyte through the X server takes a few seconds), and it leaves time for the
    // quotation within what pelko --quote waits for an answer.
    std::chrono::milliseconds overall{15000};
    // The most bytes taken: larger texts could not be quoted. UTF-8 takes at most three bytes
    // for a UTF-16 code unit, and a quotation holds at most 2^31 - 1 code units.
    qint64 mostBytes = 3 * qint64(std::numeric_limits<int>::max());
};

// The two deadlines of one read, and the wait for a file descriptor within them.
class ReadDeadline
{
public:
    enum class Wait {
        Ready,     // the descriptor can be read
        Silent,    // the silence lasted too long
        TooLong,   // the read as a whole took too long
        Cancelled, // the cancel descriptor became readable
        Failed,    // poll() failed, or the descriptor was closed or broke
    };

    explicit ReadDeadline(const ReadLimits &limits);

    // The other side was heard from: the silence starts anew.
    void heard();
    // Waits until fd can be read, a deadline passes or cancelFd (when not -1) can be read.
    Wait wait(int fd, int cancelFd) const;

private:
    using Clock = std::chrono::steady_clock;
    ReadLimits m_limits;
    Clock::time_point m_start;
    Clock::time_point m_lastHeard;
};

} // namespace pelko
