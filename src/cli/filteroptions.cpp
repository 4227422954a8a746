#include "cli/filteroptions.h"

#include "settings/settingsstore.h"
#include "settings/valueforms.h"

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

const QString Window = u"Window"_s;
const QString System = u"System"_s;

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
    arguments.mark = NoneEntry();
    return {};
}

QString setRule(FilterArguments &arguments, const QString &, const QString &value)
{
    arguments.line = value;
    return {};
}

QString setNoRule(FilterArguments &arguments, const QString &, const QString &)
{
    arguments.line = NoneEntry();
    return {};
}

QString setRuleWidth(FilterArguments &arguments, const QString &name, const QString &value)
{
    arguments.lineWidth = ParseIntegerText(value);
    return arguments.lineWidth ? QString() : wholeNumberError(name, value);
}

QString setSpaceWidth(FilterArguments &arguments, const QString &name, const QString &value)
{
    arguments.spaceWidth = ParseIntegerText(value);
    return arguments.spaceWidth ? QString() : wholeNumberError(name, value);
}

QString setStyle(FilterArguments &arguments, const QString &name, const QString &value)
{
    const QStringList names = LineStyleNames();
    qsizetype index = names.indexOf(value);
    if (index < 0) {
        const std::optional<qint16> number = ParseIntegerText(value);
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

// One table drives both the parser and --help, so the two cannot drift apart.
const OptionEntry Options[] = {
    {u"--mark", u"TEXT", setMark,
     u"quote mark put before every line, \"（なし）\" for none\n"
     u"(default: \"Window\"/\"Mark\"; on a fresh store \">\")"},
    {u"--no-mark", u"", setNoMark, u"no quote mark"},
    {u"--rule", u"TEXT", setRule,
     u"frame the quotation with rule lines of TEXT repeated\n"
     u"--rule-width times, \"（なし）\" for none\n"
     u"(default: \"Window\"/\"Line\"; on a fresh store none)"},
    {u"--no-rule", u"", setNoRule, u"no rule lines"},
    {u"--rule-width", u"N", setRuleWidth,
     u"how many times the rule text is repeated, at least once\n"
     u"(default: \"System\"/\"LineWidth\", 40)"},
    {u"--style", u"N|NAME", setStyle,
     u"line form, by number or by name\n"
     u"(default: \"Window\"/\"Style\", 普通):\n"
     u"  0 普通          as it stands\n"
     u"  1 前詰め        leading half- and full-width spaces\n"
     u"                  removed\n"
     u"  2 タブ          indented by a tab\n"
     u"  3 タブ／前詰め  as タブ, leading spaces removed\n"
     u"  4 空白          indented by full-width spaces\n"
     u"  5 空白／前詰め  as 空白, leading spaces removed"},
    {u"--space-width", u"N", setSpaceWidth,
     u"indent 空白 and 空白／前詰め by N - 1 full-width spaces\n"
     u"(default: \"System\"/\"SpaceWidth\", 5)"},
    {u"--html", u"", setHtml,
     u"wrap the mark, the rule lines and the text in the main\n"
     u"window's HTML decoration (\"Window\"/\"TagData_0\" to\n"
     u"\"TagS_2\") (default: \"Window\"/\"Tag\", off)"},
    {u"--no-html", u"", setNoHtml, u"no HTML decoration"},
    {u"--br", u"", setBr,
     u"with --html, end every line with \"<br>\" alone, so that\n"
     u"the result is one line (default: \"Window\"/\"TagBR\", off)"},
    {u"--no-br", u"", setNoBr, u"with --html, end lines with line ends"},
    {u"--crlf", u"", setCrLf,
     u"end output lines with CR LF (default: LF, or CR LF when\n"
     u"\"System\"/\"LineBreak\" is \"CRLF\")"},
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

bool storedFlag(const SettingsStore &store, const QString &key)
{
    return ParseFlagText(store.ReadSetting(Window, key, u"0"_s)).value_or(false);
}

LineStyle storedStyle(const SettingsStore &store)
{
    // A name that is no line form leaves the window without a selection, which quotes plainly.
    const qsizetype index = LineStyleNames().indexOf(store.ReadSetting(Window, u"Style"_s, u"普通"_s));
    return index < 0 ? LineStyle::Plain : static_cast<LineStyle>(index);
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

QuoteOptions resolveQuoteOptions(const FilterArguments &arguments, const SettingsStore &store)
{
    QuoteOptions options;
    options.Mark = arguments.mark
                       ? *arguments.mark
                       : store.ReadSetting(Window, u"Mark"_s, store.ReadSetting(u"Marks"_s, u"1"_s, u">"_s));
    options.Line = arguments.line ? *arguments.line
                                  : store.ReadSetting(Window, u"Line"_s,
                                                      store.ReadSetting(u"Lines"_s, u"0"_s, NoneEntry()));
    options.LineWidth =
        arguments.lineWidth ? *arguments.lineWidth : ReadIntegerSetting(store, System, u"LineWidth"_s, 40);
    options.SpaceWidth =
        arguments.spaceWidth ? *arguments.spaceWidth : ReadIntegerSetting(store, System, u"SpaceWidth"_s, 5);
    options.Style = arguments.style ? *arguments.style : storedStyle(store);
    options.Decorate = arguments.decorate ? *arguments.decorate : storedFlag(store, u"Tag"_s);

    TagSettings &tags = options.Tags;
    for (std::size_t i = 0; i < tags.TagData.size(); ++i)
        tags.TagData[i] = store.ReadSetting(Window, u"TagData_"_s + QString::number(i), QString());
    for (std::size_t c = 0; c < tags.TagB.size(); ++c) {
        const QString column = QString::number(c);
        tags.TagB[c] = storedFlag(store, u"TagB_"_s + column);
        tags.TagI[c] = storedFlag(store, u"TagI_"_s + column);
        tags.TagU[c] = storedFlag(store, u"TagU_"_s + column);
        tags.TagS[c] = storedFlag(store, u"TagS_"_s + column);
    }
    tags.TagBR = arguments.lineBreakTag ? *arguments.lineBreakTag : storedFlag(store, u"TagBR"_s);

    // "<br>" stays as it is; a CR LF line end becomes the platform's LF unless asked for.
    const bool crLf =
        arguments.crLf ? *arguments.crLf : store.ReadSetting(System, u"LineBreak"_s, QString()) == u"CRLF"_s;
    options.LineEnd = ChooseLineEnd(options.Decorate, tags);
    if (options.LineEnd == u"\r\n"_s && !crLf)
        options.LineEnd = u"\n"_s;
    return options;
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
                   u"absent). The options below override them; the file is never written.\n"
                   u"\n"_s.arg(storeFile);
    for (const OptionEntry &option : Options) {
        QString head = u"  "_s;
        head += QStringView(option.names);
        if (*option.valueName) {
            head += u' ';
            head += QStringView(option.valueName);
        }
        const QStringList lines = QStringView(option.help).toString().split(u'\n');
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
