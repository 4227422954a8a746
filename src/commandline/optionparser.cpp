/*
 * Turns an argument list into options, operands and at most one error, in a single pass from left
 * to right. Each argument that starts with a dash is first looked up as a long name; one with a
 * single dash that matches none is then read letter by letter as short options. Both ways record
 * their finds through the same lambda, which also tells when to stop. Parsing stops at the first
 * error, and what was gathered before it stays in the result, so callers must look at the error
 * first.
 */
#include "commandline/optionparser.h"

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// The null check keeps a NUL character in an argument from matching a definition without a short
// name. The pointer returned leads into definitions, so the list must outlive it unchanged.
const OptionDefinition *findShort(const QList<OptionDefinition> &definitions, QChar name)
{
    for (const OptionDefinition &definition : definitions) {
        if (!definition.shortName.isNull() && definition.shortName == name)
            return &definition;
    }
    return nullptr;
}

struct LongMatch
{
    const OptionDefinition *definition = nullptr;
    QStringList candidates; // more than one: the name is ambiguous
};

// Looks for an exact name before any prefix, so with "mark" and "mark-all" defined, "--mark" is
// not ambiguous. A null definition with no candidates means unknown; with candidates, ambiguous.
LongMatch findLong(const QList<OptionDefinition> &definitions, QStringView name, bool oneDash)
{
    LongMatch match;
    for (const OptionDefinition &definition : definitions) {
        if (!definition.longName.isEmpty() && definition.longName == name &&
            (!oneDash || definition.oneDash)) {
            match.definition = &definition;
            return match;
        }
    }
    // An empty name, as in "--=x", would be a prefix of every long name. With one dash only whole
    // names count, so that "-m" can still be a short option.
    if (oneDash || name.isEmpty())
        return match;
    for (const OptionDefinition &definition : definitions) {
        if (!definition.oneDash && definition.longName.startsWith(name)) {
            match.candidates.append(u"'--"_s + definition.longName + u'\'');
            match.definition = &definition;
        }
    }
    // The loop leaves the last candidate in definition, which is right only when it is the sole
    // one.
    if (match.candidates.size() > 1)
        match.definition = nullptr;
    return match;
}

} // namespace

ParsedOptions parseOptions(const QList<OptionDefinition> &definitions, const QStringList &arguments,
                           const QList<int> &endingIds)
{
    ParsedOptions parsed;
    // Returns false when the option ends the parse.
    auto take = [&](const OptionDefinition &definition, const QString &spelling, const QString &value) {
        // The option is recorded before the check, so the one that ends the parse is the last in
        // the list.
        parsed.options.append({definition.id, spelling, value});
        return !endingIds.contains(definition.id);
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Catches the empty argument and a lone "-" too, which are operands.
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(u'-')) {
            parsed.operands.append(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }

        const bool twoDashes = argument.startsWith(u"--");
        const QStringView body = QStringView(argument).sliced(twoDashes ? 2 : 1);
        // The first "=" splits name from value, so "--mark=a=b" has the value "a=b".
        const qsizetype equals = body.indexOf(u'=');
        const QStringView name = equals < 0 ? body : body.first(equals);
        LongMatch match;
        if (twoDashes) {
            match = findLong(definitions, name, false);
            if (!match.definition) {
                parsed.error = match.candidates.isEmpty()
                                   ? u"unrecognized option '%1'"_s.arg(argument)
                                   : u"option '%1' is ambiguous; possibilities: %2"_s.arg(
                                         u"--"_s + name.toString(), match.candidates.join(u' '));
                return parsed;
            }
        } else {
            // Finding nothing here is no error: the argument goes on to the short options below.
            match = findLong(definitions, name, true);
        }

        if (match.definition) {
            const OptionDefinition &definition = *match.definition;
            // Built from the definition, so an abbreviation such as "--ma" is recorded and
            // reported as "--mark".
            const QString spelling = (twoDashes ? u"--"_s : u"-"_s) + definition.longName;
            // Tests for the "=" itself, not for a value, so "--help=" is refused as well.
            if (!definition.takesValue && equals >= 0) {
                parsed.error = u"option '%1' doesn't allow an argument"_s.arg(spelling);
                return parsed;
            }
            QString value;
            if (definition.takesValue) {
                if (equals >= 0) {
                    value = body.sliced(equals + 1).toString();
                } else if (i + 1 < arguments.size()) {
                    // Stepping i keeps the value from being parsed again; it is taken whatever it
                    // looks like, even "--" or "-x".
                    value = arguments[++i];
                } else {
                    parsed.error = u"option '%1' requires an argument"_s.arg(spelling);
                    return parsed;
                }
            }
            if (!take(definition, spelling, value))
                return parsed;
            continue;
        }

        // Short options, several in one argument; one that takes a value takes the rest of the
        // argument, or the next one.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const QChar letter = argument[at];
            const OptionDefinition *definition = findShort(definitions, letter);
            if (!definition) {
                parsed.error = u"invalid option -- '%1'"_s.arg(letter);
                return parsed;
            }
            QString value;
            if (definition->takesValue) {
                // The rest is taken as it stands: where m takes a value, "-mab" gives "ab" and
                // "-m=ab" gives "=ab".
                if (at + 1 < argument.size()) {
                    value = argument.sliced(at + 1);
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i];
                } else {
                    parsed.error = u"option requires an argument -- '%1'"_s.arg(letter);
                    return parsed;
                }
            }
            if (!take(*definition, u"-"_s + letter, value))
                return parsed;
            // The value used up the rest of this argument or the next one, so its letters must not
            // be read as options.
            if (definition->takesValue)
                break;
        }
    }
    return parsed;
}

QString usageErrorText(const QString &program, const QString &message)
{
    // Both values are filled in by one call, so a "%1" inside the message is left as it is.
    return u"%1: %2\nTry '%1 --help' for more information.\n"_s.arg(program, message);
}

} // namespace pelko
