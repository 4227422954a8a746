#include "cli/filteroptions.h"

#include "settings/quotesettings.h"
#include "settings/schema.h"
#include "settings/settingsstore.h"
#include "settings/storedchoices.h"
#include "settings/valueforms.h"

#include <QRegularExpression>
#include <algorithm>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

QString wholeNumberError(const QString &name, const QString &value)
{
    return u"%1 needs a whole number from -32768 to 32767, not \"%2\""_s.arg(name, value);
}

QString setMark(FilterArguments &arguments, const QString &, const QString &value)
{
    arguments.mark = value;
    return {};
}

QString setNoMark(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.mark = noneEntry();
    return {};
}

QString setRule(FilterArguments &arguments, const QString &, const QString &value)
{
    arguments.line = value;
    return {};
}

QString setNoRule(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.line = noneEntry();
    return {};
}

QString setRuleWidth(FilterArguments &arguments, const QString &name, const QString &value)
{
    arguments.lineWidth = parseIntegerText(value);
    return arguments.lineWidth ? QString() : wholeNumberError(name, value);
}

QString setSpaceWidth(FilterArguments &arguments, const QString &name, const QString &value)
{
    arguments.spaceWidth = parseIntegerText(value);
    return arguments.spaceWidth ? QString() : wholeNumberError(name, value);
}

QString setStyle(FilterArguments &arguments, const QString &name, const QString &value)
{
    const QStringList names = lineStyleNames();
    qsizetype index = names.indexOf(value);
    if (index < 0) {
        const std::optional<qint16> number = parseIntegerText(value);
        if (number && *number >= 0 && *number < names.size())
            index = *number;
    }
    if (index < 0)
        return u"%1 needs 0 to 5 or one of %2, not \"%3\""_s.arg(name, names.join(u", "_s), value);
    arguments.style = static_cast<LineStyle>(index);
    return {};
}

QString setHtml(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.decorate = true;
    return {};
}

QString setNoHtml(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.decorate = false;
    return {};
}

QString setBr(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.lineBreakTag = true;
    return {};
}

QString setNoBr(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.lineBreakTag = false;
    return {};
}

QString setCrLf(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.crLf = true;
    return {};
}

QString setLf(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.crLf = false;
    return {};
}

QString setHelp(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.action = FilterArguments::Action::Help;
    return {};
}

QString setVersion(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.action = FilterArguments::Action::Version;
    return {};
}

struct OptionEntry
{
    const char16_t *names;     // the spellings, ", " between them
    const char16_t *valueName; // empty for an option without a value
    QString (*apply)(FilterArguments &, const QString &name, const QString &value);
    const char16_t *help; // lines after the first are indented by the caller
};

// One table drives both the parser and --help, so the two cannot drift apart. The help names
// settings as the settings table has them: see expandSettingNames().
const OptionEntry Options[] = {
    {u"--mark", u"TEXT", setMark,
     u"quote mark put before every line, \"（なし）\" for none\n"
     u"(default: {Mark}; on a fresh store \"{FirstMark}\")"},
    {u"--no-mark", u"", setNoMark, u"no quote mark"},
    {u"--rule", u"TEXT", setRule,
     u"frame the quotation with rule lines of TEXT repeated\n"
     u"--rule-width times, \"（なし）\" for none\n"
     u"(default: {Line}; on a fresh store none)"},
    {u"--no-rule", u"", setNoRule, u"no rule lines"},
    {u"--rule-width", u"N", setRuleWidth,
     u"how many times the rule text is repeated, at least once\n"
     u"(default: {LineWidth}, {LineWidth.default})"},
    {u"--style", u"N|NAME", setStyle,
     u"line form, by number or by name\n"
     u"(default: {Style}, {Style.default}):\n"
     u"  0 普通          as it stands\n"
     u"  1 前詰め        leading half- and full-width spaces\n"
     u"                  removed\n"
     u"  2 タブ          indented by a tab\n"
     u"  3 タブ／前詰め  as タブ, leading spaces removed\n"
     u"  4 空白          indented by full-width spaces\n"
     u"  5 空白／前詰め  as 空白, leading spaces removed"},
    {u"--space-width", u"N", setSpaceWidth,
     u"indent 空白 and 空白／前詰め by N - 1 full-width spaces\n"
     u"(default: {SpaceWidth}, {SpaceWidth.default})"},
    {u"--html", u"", setHtml,
     u"wrap the mark, the rule lines and the text in the main\n"
     u"window's HTML decoration ({TagData_0} to\n"
     u"{TagS_2.key}) (default: {Tag}, {Tag.default})"},
    {u"--no-html", u"", setNoHtml, u"no HTML decoration"},
    {u"--br", u"", setBr,
     u"with --html, end every line with \"<br>\" alone, so that\n"
     u"the result is one line (default: {TagBR}, {TagBR.default})"},
    {u"--no-br", u"", setNoBr, u"with --html, end lines with line ends"},
    {u"--crlf", u"", setCrLf,
     u"end output lines with CR LF (default: LF, or CR LF when\n"
     u"{LineBreak} is \"{KeepCrLf}\")"},
    {u"--lf", u"", setLf, u"end output lines with LF"},
    {u"-h, --help", u"", setHelp, u"show this help and exit"},
    {u"--version", u"", setVersion, u"show the version and exit"},
};

const OptionEntry *findOption(QStringView name)
{
    for (const OptionEntry &option : Options) {
        for (const QStringView spelling : QStringView(option.names).tokenize(u", ")) {
            if (spelling == name)
                return &option;
        }
    }
    return nullptr;
}

// The row of the settings table for a key as the store spells it ("TagData_0"), or null.
const Setting *settingNamed(QStringView key)
{
    for (const Setting &setting : Settings::All) {
        if (setting.key.isEmpty() || !key.startsWith(setting.key))
            continue;
        const QStringView index = key.sliced(setting.key.size());
        if (index.isEmpty() ||
            std::all_of(index.begin(), index.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return &setting;
    }
    return nullptr;
}

// In a help text, "{Key}" becomes "Section"/"Key", "{Key.key}" "Key" alone and
// "{Key.default}" the value a missing key stands for; "{FirstMark}" is the first quote mark
// of a fresh store and "{KeepCrLf}" the text that keeps CR LF line ends.
QString expandSettingNames(const QString &text)
{
    static const QRegularExpression token(u"\\{(\\w+)(\\.key|\\.default)?\\}"_s);
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : token.globalMatch(text)) {
        result += QStringView(text).sliced(done, match.capturedStart() - done);
        done = match.capturedEnd();
        const QString name = match.captured(1);
        const QString part = match.captured(2);
        if (name == u"FirstMark") {
            result += defaultQuoteMarks().first();
        } else if (name == u"KeepCrLf") {
            result += KeepCrLf;
        } else if (const Setting *setting = settingNamed(name); !setting) {
            result += match.captured(); // a slip in the help text shows as it is written
        } else if (part == u".key") {
            result += u'"' + name + u'"';
        } else if (part == u".default") {
            if (setting->form == ValueForm::Flag)
                result += parseFlagText(setting->defaultValue()).value_or(false) ? u"on"_s : u"off"_s;
            else
                result += setting->defaultText;
        } else {
            result += u"\"%1\"/\"%2\""_s.arg(setting->sectionName(), name);
        }
    }
    result += QStringView(text).sliced(done);
    return result;
}

} // namespace

ParsedArguments parseFilterArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    FilterArguments &result = parsed.arguments;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // "--" ends the options; the filter takes no other arguments after it either.
        if (argument == u"--"_s && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(u'-')) {
            parsed.error =
                u"unexpected argument \"%1\": the text to quote comes from standard input"_s.arg(argument);
            return parsed;
        }
        QString name = argument;
        std::optional<QString> value;
        if (const qsizetype equals = argument.indexOf(u'='); equals > 2 && argument.startsWith(u"--"_s)) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        const OptionEntry *option = findOption(name);
        if (!option) {
            parsed.error = u"unknown option \"%1\""_s.arg(name);
            return parsed;
        }
        const bool takesValue = *option->valueName != u'\0';
        if (!takesValue && value) {
            parsed.error = u"%1 takes no value"_s.arg(name);
            return parsed;
        }
        if (takesValue && !value) {
            if (i + 1 == arguments.size()) {
                parsed.error = u"%1 needs a value"_s.arg(name);
                return parsed;
            }
            value = arguments[++i];
        }
        parsed.error = option->apply(result, name, value.value_or(QString()));
        if (!parsed.error.isEmpty() || result.action != FilterArguments::Action::Quote)
            return parsed;
    }
    return parsed;
}

ResolvedOptions resolveQuoteOptions(const FilterArguments &arguments, const SettingsStore &store)
{
    ResolvedOptions resolved;
    StoredChoices stored = readQuoteChoices(store);
    // A stored value that the command line replaces is not used, so it needs no word.
    for (const UnreadableSetting &unreadable : std::as_const(stored.unreadable)) {
        const bool replaced = (unreadable.key == Settings::Tag.key && arguments.decorate) ||
                              (unreadable.key == Settings::TagBR.key && arguments.lineBreakTag);
        if (!replaced)
            resolved.warnings.append(unreadableSettingMessage(unreadable));
    }
    QuoteChoices &choices = stored.choices;
    if (arguments.mark)
        choices.Mark = *arguments.mark;
    if (arguments.line)
        choices.Line = *arguments.line;
    if (arguments.style)
        choices.Style = *arguments.style;
    if (arguments.decorate)
        choices.Decorate = *arguments.decorate;
    if (arguments.lineBreakTag)
        choices.Tags.TagBR = *arguments.lineBreakTag;

    // The same rules as the main window's quote command: the line end of the desktop, and the
    // widths from the store where the command line names none.
    const bool keepCrLf = arguments.crLf ? *arguments.crLf : storeKeepsCrLf(store);
    const QString lineEnd = platformLineEnd(ChooseLineEnd(choices.Decorate, choices.Tags), keepCrLf);
    QuoteOptions &options = resolved.options;
    options = gatherQuoteOptions(choices, store, choices.Decorate, lineEnd);
    if (arguments.lineWidth)
        options.LineWidth = *arguments.lineWidth;
    if (arguments.spaceWidth)
        options.SpaceWidth = *arguments.spaceWidth;
    return resolved;
}

QString filterHelpText(const QString &storeFile)
{
    constexpr qsizetype column = 22;
    const QString indent(column + 2, u' ');
    QString text = u"Usage: pelko-quote [OPTION]...\n"
                   u"Quotes the UTF-8 text on standard input onto standard output, the way Pelko's\n"
                   u"main window would.\n"
                   u"\n"
                   u"Every choice defaults to what Pelko keeps in its settings file\n"
                   u"  %1\n"
                   u"(the main window's last quote mark, rule line, line form and HTML decoration,\n"
                   u"and the widths of the settings dialog; a value that does not convert counts as\n"
                   u"absent, and standard error names a flag that does not convert). The options\n"
                   u"below override them; the file is never written.\n"
                   u"\n"_s.arg(storeFile);
    for (const OptionEntry &option : Options) {
        QString head = u"  "_s;
        head += QStringView(option.names);
        if (*option.valueName) {
            head += u' ';
            head += QStringView(option.valueName);
        }
        const QStringList lines = expandSettingNames(QStringView(option.help).toString()).split(u'\n');
        if (head.size() > column)
            text += head + u'\n' + indent;
        else
            text += head.leftJustified(column + 2);
        text += lines.join(u'\n' + indent) + u'\n';
    }
    text += u"\n"
            u"Options take their value as the next argument or after \"=\" (--mark='>');\n"
            u"a later option overrides an earlier one; \"--\" ends the options.\n"
            u"\n"
            u"Input lines may end with LF, CR LF or CR; a line end at the very end adds no\n"
            u"empty line. Characters are never replaced: input that is not valid UTF-8 is\n"
            u"refused.\n"
            u"\n"
            u"Input from a pipe beyond 16 MiB is quoted into a temporary file in $TMPDIR\n"
            u"(default /tmp) until all of it has been checked.\n"
            u"\n"
            u"Exit status: 0 when done, 1 when reading or writing failed, 2 for a usage error\n"
            u"or input that is not valid UTF-8 (nothing is written then).\n"_s;
    return text;
}

} // namespace pelko
