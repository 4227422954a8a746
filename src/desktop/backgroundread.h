#pragma once

#include "platform/clipboard.h"

#include <functional>

namespace pelko {

// Runs a read of the clipboard on a thread of its own while the calling thread's event loop
// goes on: the windows repaint, the single-instance socket answers and timers fire while the
// program holding the clipboard takes its time. The caller gets the result as if the read
// had been an ordinary call.
//
// One read at a time: a read asked for while another is under way (from an event handled
// meanwhile) is not started and comes back as Busy. When the event loop is told to end
// (QCoreApplication::exit), the read is cancelled and comes back as Interrupted.
class BackgroundRead
{
public:
    // job runs on the worker thread; it must end soon after cancelFd becomes readable.
    using Job = std::function<ClipboardText(int cancelFd)>;
    using Utf8Job = std::function<ClipboardUtf8Text(int cancelFd)>;

    static ClipboardText run(const Job &job);
    static ClipboardUtf8Text runUtf8(const Utf8Job &job);
    // Hands a text already at hand (well-formed UTF-8) to sink on the worker thread, in pieces
    // of a few megabytes, so that the work done on a large text does not stop the event loop.
    // Busy or Interrupted as run() is; else the sink's problem, or None.
    static ClipboardProblem handOver(QByteArrayView utf8, Utf8TextSink &sink);
    // Whether a read is under way on this thread.
    static bool isRunning();

private:
    // Runs job on the worker; None when it ran to its end, else Busy or Interrupted.
    static ClipboardProblem runJob(const std::function<void(int cancelFd)> &job);
};

} // namespace pelko
