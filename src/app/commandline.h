#pragma once

#include "commands/quotecommand.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelko {

// What the program was asked to do on its command line.
enum class CommandLineAction {
    Start,       // start, or bring the running copy to the front
    StartInTray, // --tray: start in the tray (the window where there is no tray)
    Show,        // --show: bring the window out of the tray, starting a copy when none runs
    Quote,       // --quote: have the running copy quote, starting one in the tray when none runs
    Quit,        // --quit: end the running copy as its 終了 does
    Help,        // --help
    Version,     // --version
};

struct CommandLine
{
    CommandLineAction action = CommandLineAction::Start;
    QString error; // not empty: the arguments are wrong, and this says why
};

// arguments: without the program name. Qt's own options (-session, which session managers
// pass on a restart, -platform, -display and the like) are passed over; Qt takes them itself.
CommandLine parseCommandLine(const QStringList &arguments);
QString commandLineHelp();

// The exit status of pelko --quote.
enum ExitStatus { ExitQuoted = 0, ExitNotQuoted = 1, ExitBadArguments = 2 };

// The outcome of a quotation as the running copy answers it over the local socket, and back.
QByteArray outcomeAnswer(QuoteOutcome outcome);
std::optional<QuoteOutcome> outcomeFromAnswer(const QByteArray &answer);
// The one line on standard error for an outcome other than Quoted.
QString outcomeProblem(QuoteOutcome outcome);

// Whether a display the program could open seems to be there: an X display or a Wayland
// socket for the platforms that need one; other platforms (offscreen) need none. Qt aborts the
// program when it cannot open one, so this comes first for a clear message.
bool displayLooksReachable(const QByteArray &qtQpaPlatform, const QByteArray &display,
                           const QByteArray &waylandDisplay);

} // namespace pelko
