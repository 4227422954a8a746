#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pelko {

// One option a program takes. A long name is written "--name" (or "-name" where oneDash is
// set, as Qt's own options are); a short name "-x", several of them in one argument ("-hV").
struct OptionDefinition
{
    int id = 0;
    QString longName; // without the dashes; empty for none
    QChar shortName;  // null for none
    bool takesValue = false;
    bool oneDash = false; // also "-name"; never abbreviated
};

struct ParsedOption
{
    int id = 0;
    QString spelling; // as the user wrote its name: "--mark", "-m"
    QString value;
};

struct ParsedOptions
{
    QList<ParsedOption> options; // in the order given
    QStringList operands;        // the arguments that are no options, in order; "-" is one
    QString error;               // not empty: why the arguments are wrong, as getopt says it
};

// Parses arguments (without the program name) as GNU getopt_long does: options and operands in
// any order, "--" ends the options, a long option takes its value after "=" or as the next
// argument and may be shortened to any prefix that names only it. An option whose id is in
// endingIds (--help, --version) ends the parse: what follows it is not looked at.
ParsedOptions parseOptions(const QList<OptionDefinition> &definitions, const QStringList &arguments,
                           const QList<int> &endingIds = {});

// "program: message" and the line that points to --help, each ending with a line end.
QString usageErrorText(const QString &program, const QString &message);

} // namespace pelko
