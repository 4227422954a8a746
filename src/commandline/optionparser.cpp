#include "commandline/optionparser.h"

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

const OptionSpec *findShort(const QList<OptionSpec> &specs, QChar name)
{
    for (const OptionSpec &spec : specs) {
        if (!spec.shortName.isNull() && spec.shortName == name)
            return &spec;
    }
    return nullptr;
}

struct LongMatch
{
    const OptionSpec *spec = nullptr;
    QStringList candidates; // more than one: the name is ambiguous
};

LongMatch findLong(const QList<OptionSpec> &specs, QStringView name, bool oneDash)
{
    LongMatch match;
    for (const OptionSpec &spec : specs) {
        if (!spec.longName.isEmpty() && spec.longName == name && (!oneDash || spec.oneDash)) {
            match.spec = &spec;
            return match;
        }
    }
    if (oneDash || name.isEmpty())
        return match;
    for (const OptionSpec &spec : specs) {
        if (!spec.oneDash && spec.longName.startsWith(name)) {
            match.candidates.append(u"'--"_s + spec.longName + u'\'');
            match.spec = &spec;
        }
    }
    if (match.candidates.size() > 1)
        match.spec = nullptr;
    return match;
}

} // namespace

ParsedOptions parseOptions(const QList<OptionSpec> &specs, const QStringList &arguments,
                           const QList<int> &endingIds)
{
    ParsedOptions parsed;
    // Returns false when the option ends the parse.
    auto take = [&](const OptionSpec &spec, const QString &spelling, const QString &value) {
        parsed.options.append({spec.id, spelling, value});
        return !endingIds.contains(spec.id);
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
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
        const qsizetype equals = body.indexOf(u'=');
        const QStringView name = equals < 0 ? body : body.first(equals);
        LongMatch match;
        if (twoDashes) {
            match = findLong(specs, name, false);
            if (!match.spec) {
                parsed.error = match.candidates.isEmpty()
                                   ? u"unrecognized option '%1'"_s.arg(argument)
                                   : u"option '%1' is ambiguous; possibilities: %2"_s.arg(
                                         u"--"_s + name.toString(), match.candidates.join(u' '));
                return parsed;
            }
        } else {
            match = findLong(specs, name, true);
        }

        if (match.spec) {
            const OptionSpec &spec = *match.spec;
            const QString spelling = (twoDashes ? u"--"_s : u"-"_s) + spec.longName;
            if (!spec.takesValue && equals >= 0) {
                parsed.error = u"option '%1' doesn't allow an argument"_s.arg(spelling);
                return parsed;
            }
            QString value;
            if (spec.takesValue) {
                if (equals >= 0) {
                    value = body.sliced(equals + 1).toString();
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i];
                } else {
                    parsed.error = u"option '%1' requires an argument"_s.arg(spelling);
                    return parsed;
                }
            }
            if (!take(spec, spelling, value))
                return parsed;
            continue;
        }

        // Short options, several in one argument; one that takes a value takes the rest of the
        // argument, or the next one.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const QChar letter = argument[at];
            const OptionSpec *spec = findShort(specs, letter);
            if (!spec) {
                parsed.error = u"invalid option -- '%1'"_s.arg(letter);
                return parsed;
            }
            QString value;
            if (spec->takesValue) {
                if (at + 1 < argument.size()) {
                    value = argument.sliced(at + 1);
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i];
                } else {
                    parsed.error = u"option requires an argument -- '%1'"_s.arg(letter);
                    return parsed;
                }
            }
            if (!take(*spec, u"-"_s + letter, value))
                return parsed;
            if (spec->takesValue)
                break;
        }
    }
    return parsed;
}

QString usageErrorText(const QString &program, const QString &message)
{
    return u"%1: %2\nTry '%1 --help' for more information.\n"_s.arg(program, message);
}

} // namespace pelko
