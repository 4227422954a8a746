#pragma once

#include "commandline/helplanguage.h"
#include "quoting/lineconversion.h"

#include <QStringList>
#include <optional>

namespace pelko {

class SettingsStore;

// What the command line asks for. Every choice left out is taken from the settings store.
struct FilterArguments
{
    enum class Action { Quote, Help, Version };

    Action action = Action::Quote;
    std::optional<QString> mark;
    std::optional<QString> line;
    std::optional<qint16> lineWidth;
    std::optional<qint16> spaceWidth;
    std::optional<LineStyle> style;
    std::optional<bool> decorate;
    std::optional<bool> lineBreakTag;
    std::optional<bool> crLf;
    QStringList files; // the FILE operands in order, "-" for standard input; empty: standard input
};

struct ParsedArguments
{
    FilterArguments arguments;
    QString error; // empty when the arguments are usable
};

// Parses the arguments after the program name as GNU programs do. Options take their value as
// the next argument or after "=" ("--mark '>'", "--mark='>'"); a later option overrides an
// earlier one; the other arguments are the files to quote.
ParsedArguments parseFilterArguments(const QStringList &arguments);

struct ResolvedOptions
{
    QuoteOptions options;
    // One line for each stored choice that does not convert and is used all the same, as its
    // default: "Window/TagB_1: "x" is not a flag; using the default".
    QStringList warnings;
};

// The options of one run: the command line's choices, the rest as the main window would quote
// with what the store holds. Reads the store only.
ResolvedOptions resolveQuoteOptions(const FilterArguments &arguments, const SettingsStore &store);

// The names --style takes for each line form, in the order of LineStyle: "plain", "packed"...
QStringList asciiLineStyleNames();

// The text of --help; storeFile is the settings file that the defaults come from.
QString filterHelpText(const QString &storeFile, HelpLanguage language);

} // namespace pelko
