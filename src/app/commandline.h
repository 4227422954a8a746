#pragma once

#include "commandline/helplanguage.h"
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
    // The values of Qt's -platform and -display, which choose the display before the
    // environment does; empty when not given.
    QByteArray qtPlatform;
    QByteArray qtDisplay;
};

// arguments: without the program name. Qt's own options (-session, which session managers
// pass on a restart, -platform, -display and the like) are passed over; Qt takes them itself.
// --help and --version end the parse, as in other GNU programs: the first of them is done.
CommandLine parseCommandLine(const QStringList &arguments);
QString commandLineHelp(HelpLanguage language);

// Writes text on standard output and closes it: 0, or 1 with a line on standard error when
// the text could not be written whole.
int writeStandardOutput(const QString &text);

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
