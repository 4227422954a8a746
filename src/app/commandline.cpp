#include "app/commandline.h"

#include <QSet>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// Qt's options that take a value (as "-name value" or "-name=value"), and those that take
// none; both with one or two dashes.
const QSet<QString> &qtOptionsWithValue()
{
    static const QSet<QString> names{
        u"platform"_s,    u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s,  u"qwindowgeometry"_s,
        u"qwindowicon"_s, u"qwindowtitle"_s,       u"session"_s,       u"display"_s, u"geometry"_s,
        u"style"_s,       u"stylesheet"_s,         u"qmljsdebugger"_s, u"name"_s,    u"title"_s,
        u"visual"_s};
    return names;
}

const QSet<QString> &qtFlags()
{
    static const QSet<QString> names{u"reverse"_s, u"widgetcount"_s, u"nograb"_s,
                                     u"dograb"_s,  u"sync"_s,        u"testability"_s};
    return names;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    bool chosen = false;
    auto choose = [&](CommandLineAction action, const QString &option) {
        if (chosen && result.action != action) {
            result.error = u"%1 cannot be combined with another action"_s.arg(option);
            return false;
        }
        chosen = true;
        result.action = action;
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        bool ok = true;
        if (argument == u"--quote"_s)
            ok = choose(CommandLineAction::Quote, argument);
        else if (argument == u"--quit"_s)
            ok = choose(CommandLineAction::Quit, argument);
        else if (argument == u"--show"_s)
            ok = choose(CommandLineAction::Show, argument);
        else if (argument == u"--tray"_s)
            ok = choose(CommandLineAction::StartInTray, argument);
        else if (argument == u"--help"_s || argument == u"-h"_s)
            ok = choose(CommandLineAction::Help, argument);
        else if (argument == u"--version"_s || argument == u"-v"_s)
            ok = choose(CommandLineAction::Version, argument);
        else {
            QString name = argument;
            if (name.startsWith(u"--"_s))
                name.remove(0, 2);
            else if (name.startsWith(u'-'))
                name.remove(0, 1);
            else {
                result.error = u"unexpected argument '%1'"_s.arg(argument);
                return result;
            }
            const qsizetype equals = name.indexOf(u'=');
            const QString bare = equals < 0 ? name : name.left(equals);
            if (qtOptionsWithValue().contains(bare)) {
                if (equals < 0 && ++i >= arguments.size()) {
                    result.error = u"option '%1' needs a value"_s.arg(argument);
                    return result;
                }
            } else if (!qtFlags().contains(bare) || equals >= 0) {
                result.error = u"unknown option '%1'"_s.arg(argument);
                return result;
            }
        }
        if (!ok)
            return result;
    }
    return result;
}

QString commandLineHelp()
{
    return u"Usage: pelko [--quote | --show | --tray | --quit | --help | --version]\n"
           u"Puts a quote mark in front of every line of the clipboard text.\n"
           u"\n"
           u"  --quote    quote the clipboard as a click on the tray icon does, in the running\n"
           u"             copy or in one started in the tray; exit status 0 when the quotation\n"
           u"             was made, 1 when not (the reason on standard error), 2 for bad arguments\n"
           u"  --show     bring the window out of the tray\n"
           u"  --tray     start in the tray (the window where there is no tray)\n"
           u"  --quit     end the running copy, saving its settings; exit status 1 when none runs\n"
           u"  --help     show this help and exit\n"
           u"  --version  show the version and exit\n"
           u"\n"
           u"Bind a key to 'pelko --quote' in the desktop's keyboard settings to quote from the\n"
           u"keyboard; see the manual page pelko(1).\n"_s;
}

QByteArray outcomeAnswer(QuoteOutcome outcome)
{
    switch (outcome) {
    case QuoteOutcome::Quoted:
        return QByteArrayLiteral("quoted");
    case QuoteOutcome::EmptyClipboard:
        return QByteArrayLiteral("empty-clipboard");
    case QuoteOutcome::TooLarge:
        return QByteArrayLiteral("too-large");
    case QuoteOutcome::Busy:
        return QByteArrayLiteral("busy");
    case QuoteOutcome::NoAnswer:
        return QByteArrayLiteral("no-answer");
    case QuoteOutcome::OwnerGone:
        return QByteArrayLiteral("owner-gone");
    case QuoteOutcome::InvalidText:
        return QByteArrayLiteral("invalid-text");
    }
    return QByteArrayLiteral("busy");
}

std::optional<QuoteOutcome> outcomeFromAnswer(const QByteArray &answer)
{
    for (QuoteOutcome outcome :
         {QuoteOutcome::Quoted, QuoteOutcome::EmptyClipboard, QuoteOutcome::TooLarge, QuoteOutcome::Busy,
          QuoteOutcome::NoAnswer, QuoteOutcome::OwnerGone, QuoteOutcome::InvalidText}) {
        if (answer == outcomeAnswer(outcome))
            return outcome;
    }
    return std::nullopt;
}

QString outcomeProblem(QuoteOutcome outcome)
{
    switch (outcome) {
    case QuoteOutcome::Quoted:
        return QString();
    case QuoteOutcome::EmptyClipboard:
        return u"nothing quoted: the clipboard holds no text"_s;
    case QuoteOutcome::TooLarge:
        return u"nothing quoted: the quotation would not fit in memory"_s;
    case QuoteOutcome::Busy:
        return u"nothing quoted: Pelko is busy with another quotation"_s;
    case QuoteOutcome::NoAnswer:
        return u"nothing quoted: the program holding the clipboard did not hand over its text in time"_s;
    case QuoteOutcome::OwnerGone:
        return u"nothing quoted: the program holding the clipboard quit while handing over its text"_s;
    case QuoteOutcome::InvalidText:
        return u"nothing quoted: the clipboard's text is not valid UTF-8"_s;
    }
    return QString();
}

bool displayLooksReachable(const QByteArray &qtQpaPlatform, const QByteArray &display,
                           const QByteArray &waylandDisplay)
{
    // An unset platform means Qt's default, which is xcb, or wayland on a Wayland session.
    const QList<QByteArray> platforms =
        qtQpaPlatform.isEmpty() ? QList<QByteArray>{"xcb", "wayland"} : qtQpaPlatform.split(';');
    for (QByteArray platform : platforms) {
        platform = platform.split(':').first().trimmed();
        if (platform == "xcb") {
            if (!display.isEmpty())
                return true;
        } else if (platform.startsWith("wayland")) {
            if (!waylandDisplay.isEmpty())
                return true;
        } else if (!platform.isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace pelko
