#include "app/remotequote.h"

#include "app/commandline.h"
#include "desktop/dbus/applicationservice.h"
#include "desktop/singleinstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// A copy that starts has to open the display, load its settings and listen.
constexpr int StartingCopyMs = 15000;
constexpr int RunningCopyMs = 5000;
// The flash, and reading the clipboard from the program that holds it (large texts take
// a while); the confirmation box comes after the answer and is not waited for.
constexpr int AnswerMs = 30000;
// Saving the settings, and the lock let go when the process ends.
constexpr int QuitMs = 10000;

int notQuoted(const QString &why)
{
    std::fprintf(stderr, "pelko: %s\n", qUtf8Printable(why));
    return ExitNotQuoted;
}

} // namespace

int quoteThroughRunningCopy(SingleInstance &instance, const QString &program)
{
    bool started = false;
    if (!instance.isRunning()) {
        if (!displayLooksReachable(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                   qgetenv("WAYLAND_DISPLAY")))
            return notQuoted(
                u"nothing quoted: Pelko is not running and there is no display to start it on"_s);
        // The copy outlives this command: it gets no terminal channels of ours, so that a
        // caller reading our output ($(pelko --quote 2>&1)) sees its end when we end.
        QProcess copy;
        copy.setProgram(program);
        copy.setArguments({u"--tray"_s});
        copy.setStandardInputFile(QProcess::nullDevice());
        copy.setStandardOutputFile(QProcess::nullDevice());
        copy.setStandardErrorFile(QProcess::nullDevice());
        if (!copy.startDetached())
            return notQuoted(u"nothing quoted: cannot start %1"_s.arg(program));
        started = true;
    }

    const SingleInstance::Reply reply =
        instance.send(SingleInstance::quoteMessage(), started ? StartingCopyMs : RunningCopyMs, AnswerMs);
    switch (reply.status) {
    case SingleInstance::Reply::Status::NotListening:
        return notQuoted(started ? u"nothing quoted: the Pelko started for it did not answer"_s
                                 : u"nothing quoted: the running Pelko does not answer on %1"_s.arg(
                                       instance.serverName()));
    case SingleInstance::Reply::Status::NoAnswer:
        return notQuoted(u"nothing quoted: the running Pelko took the request but did not answer"_s);
    case SingleInstance::Reply::Status::Answered:
        break;
    }
    const std::optional<QuoteOutcome> outcome = outcomeFromAnswer(reply.line);
    if (!outcome)
        return notQuoted(u"nothing quoted: the running Pelko does not know --quote (an older version?)"_s);
    if (*outcome != QuoteOutcome::Quoted)
        return notQuoted(outcomeProblem(*outcome));
    return ExitQuoted;
}

int quitRunningCopy(SingleInstance &instance, const QString &appId)
{
    if (!instance.isRunning()) {
        std::fputs("pelko: Pelko is not running\n", stderr);
        return 1;
    }
    bool asked = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(appId).value())
        asked = ApplicationService::askRunningCopy(bus, appId, u"quit"_s, QuitMs);
    // Without a session bus, or a copy that is not on it: the socket.
    if (!asked) {
        const SingleInstance::Reply reply =
            instance.send(SingleInstance::quitMessage(), RunningCopyMs, QuitMs);
        // An answer lost as the copy ends is no failure; whether it ended is seen below.
        asked = reply.status != SingleInstance::Reply::Status::NotListening;
    }
    if (!asked) {
        std::fprintf(stderr, "pelko: the running Pelko does not answer on %s\n",
                     qUtf8Printable(instance.serverName()));
        return 1;
    }
    const QDeadlineTimer deadline(QuitMs);
    while (instance.isRunning()) {
        if (deadline.hasExpired()) {
            std::fputs("pelko: the running Pelko was asked to end but is still running\n", stderr);
            return 1;
        }
        QThread::msleep(20);
    }
    return 0;
}

} // namespace pelko
