#include "cli/filteroptions.h"

#include "commandline/optionparser.h"
#include "settings/quotesettings.h"
#include "settings/schema.h"
#include "settings/settingsstore.h"
#include "settings/storedchoices.h"
#include "settings/valueforms.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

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
    if (index < 0)
        index = asciiLineStyleNames().indexOf(value);
    if (index < 0) {
        const std::optional<qint16> number = parseIntegerText(value);
        if (number && *number >= 0 && *number < names.size())
            index = *number;
    }
    if (index < 0)
        return u"%1 needs 0 to 5 or one of %2, %3, not \"%4\""_s.arg(
            name, asciiLineStyleNames().join(u", "_s), names.join(u", "_s), value);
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
    const char16_t *japaneseHelp;
};

// One table drives both the parser and --help, so the two cannot drift apart. The help names
// settings as the settings table has them: see expandSettingNames().
const OptionEntry Options[] = {
    {u"--mark", u"TEXT", setMark,
     u"quote mark put before every line, \"（なし）\" for none\n"
     u"(default: {Mark}; on a fresh store \"{FirstMark}\")",
     u"各行の頭につける引用符。\"（なし）\" でなし\n"
     u"(既定: {Mark}。新しい設定では \"{FirstMark}\")"},
    {u"--no-mark", u"", setNoMark, u"no quote mark", u"引用符をつけない"},
    {u"--rule", u"TEXT", setRule,
     u"frame the quotation with rule lines of TEXT repeated\n"
     u"--rule-width times, \"（なし）\" for none\n"
     u"(default: {Line}; on a fresh store none)",
     u"TEXT を --rule-width 回くり返した罫線で引用を囲む。\n"
     u"\"（なし）\" でなし\n"
     u"(既定: {Line}。新しい設定ではなし)"},
    {u"--no-rule", u"", setNoRule, u"no rule lines", u"罫線をつけない"},
    {u"--rule-width", u"N", setRuleWidth,
     u"how many times the rule text is repeated, at least once\n"
     u"(default: {LineWidth}, {LineWidth.default})",
     u"罫線のテキストをくり返す回数 (少なくとも 1 回)\n"
     u"(既定: {LineWidth}、{LineWidth.default})"},
    {u"--style", u"N|NAME", setStyle,
     u"line form, by number or by name\n"
     u"(default: {Style}, {Style.default}):\n"
     u"  0 plain         as it stands\n"
     u"  1 packed        leading half- and full-width spaces\n"
     u"                  removed\n"
     u"  2 tab           indented by a tab\n"
     u"  3 tab-packed    as tab, leading spaces removed\n"
     u"  4 space         indented by full-width spaces\n"
     u"  5 space-packed  as space, leading spaces removed\n"
     u"the main window's names work too (0 to 5 in order):\n"
     u"{StyleNames}",
     u"行の形。番号か名前で (既定: {Style}、{Style.default}):\n"
     u"  0 普通          そのまま\n"
     u"  1 前詰め        行頭の半角・全角空白を取る\n"
     u"  2 タブ          タブで字下げ\n"
     u"  3 タブ／前詰め  タブと同じで、行頭の空白を取る\n"
     u"  4 空白          全角空白で字下げ\n"
     u"  5 空白／前詰め  空白と同じで、行頭の空白を取る\n"
     u"ASCII の名前も使える (0 から 5 の順に):\n"
     u"{AsciiStyleNames}"},
    {u"--space-width", u"N", setSpaceWidth,
     u"indent space and space-packed by N - 1 full-width\n"
     u"spaces (default: {SpaceWidth}, {SpaceWidth.default})",
     u"空白と空白／前詰めの字下げを N - 1 個の全角空白にする\n"
     u"(既定: {SpaceWidth}、{SpaceWidth.default})"},
    {u"--html", u"", setHtml,
     u"wrap the mark, the rule lines and the text in the main\n"
     u"window's HTML decoration ({TagData_0} to\n"
     u"{TagS_2.key}) (default: {Tag}, {Tag.default})",
     u"引用符、罫線、テキストをメインウィンドウの HTML の飾り\n"
     u"({TagData_0} から {TagS_2.key}) で囲む\n"
     u"(既定: {Tag}、{Tag.default})"},
    {u"--no-html", u"", setNoHtml, u"no HTML decoration", u"HTML の飾りをつけない"},
    {u"--br", u"", setBr,
     u"with --html, end every line with \"<br>\" alone, so that\n"
     u"the result is one line (default: {TagBR}, {TagBR.default})",
     u"--html のとき、各行を \"<br>\" だけで終え、結果を\n"
     u"1 行にする "
     u"(既定: {TagBR}、{TagBR.default})"},
    {u"--no-br", u"", setNoBr, u"with --html, end lines with line ends", u"--html のとき、行を改行で終える"},
    {u"--crlf", u"", setCrLf,
     u"end output lines with CR LF (default: LF, or CR LF when\n"
     u"{LineBreak} is \"{KeepCrLf}\")",
     u"出力の行を CR LF で終える (既定: LF。\n"
     u"{LineBreak} が \"{KeepCrLf}\" のときは CR LF)"},
    {u"--lf", u"", setLf, u"end output lines with LF", u"出力の行を LF で終える"},
    {u"-h, --help", u"", setHelp, u"show this help and exit", u"このヘルプを表示して終了する"},
    {u"-V, --version", u"", setVersion, u"show the version and exit", u"バージョンを表示して終了する"},
};

// The parser's view of the table: each option's id is its row.
const QList<OptionDefinition> &optionDefinitions()
{
    static const QList<OptionDefinition> definitions = [] {
        QList<OptionDefinition> all;
        for (int row = 0; row < int(std::size(Options)); ++row) {
            const OptionEntry &option = Options[row];
            const bool takesValue = *option.valueName != u'\0';
            for (const QStringView spelling : QStringView(option.names).tokenize(u", ")) {
                if (spelling.startsWith(u"--"))
                    all.append({row, spelling.sliced(2).toString(), QChar(), takesValue, false});
                else
                    all.append({row, QString(), spelling[1], takesValue, false});
            }
        }
        return all;
    }();
    return definitions;
}

QList<int> endingRows()
{
    QList<int> rows;
    for (int row = 0; row < int(std::size(Options)); ++row) {
        if (Options[row].apply == setHelp || Options[row].apply == setVersion)
            rows.append(row);
    }
    return rows;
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
        } else if (name == u"StyleNames") {
            result += lineStyleNames().join(u", "_s);
        } else if (name == u"AsciiStyleNames") {
            result += asciiLineStyleNames().join(u", "_s);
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

QStringList asciiLineStyleNames()
{
    return {u"plain"_s, u"packed"_s, u"tab"_s, u"tab-packed"_s, u"space"_s, u"space-packed"_s};
}

ParsedArguments parseFilterArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    // The option table is built on first use; a run without arguments has no use for it.
    if (arguments.isEmpty())
        return parsed;
    FilterArguments &result = parsed.arguments;
    const ParsedOptions options = parseOptions(optionDefinitions(), arguments, endingRows());
    if (!options.error.isEmpty()) {
        parsed.error = options.error;
        return parsed;
    }
    for (const ParsedOption &option : options.options) {
        parsed.error = Options[option.id].apply(result, option.spelling, option.value);
        if (!parsed.error.isEmpty())
            return parsed;
    }
    result.files = options.operands;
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

QString filterHelpText(const QString &storeFile, HelpLanguage language)
{
    const bool japanese = language == HelpLanguage::Japanese;
    constexpr qsizetype column = 22;
    const QString indent(column + 2, u' ');
    QString text = japanese
                       ? u"使い方: pelko-quote [オプション]... [ファイル]...\n"
                         u"ファイル (なければ標準入力) の UTF-8 テキストを、Pelko のメインウィンドウと\n"
                         u"同じように引用して標準出力に書きます。ファイルが - のときは標準入力を\n"
                         u"読みます。ファイルが複数あれば、つなげたテキストを引用します。\n"
                         u"\n"
                         u"どの選択も、既定は Pelko の設定ファイル\n"
                         u"  %1\n"
                         u"にあるものです (メインウィンドウで最後に選んだ引用符、罫線、行の形、\n"
                         u"HTML の飾りと、設定ダイアログの幅。変換できない値はないものとし、\n"
                         u"変換できないフラグは標準エラー出力に書きます)。下のオプションで\n"
                         u"上書きできます。このファイルに書き込むことはありません。\n"
                         u"\n"_s.arg(storeFile)
                       : u"Usage: pelko-quote [OPTION]... [FILE]...\n"
                         u"Quotes the UTF-8 text of the FILEs onto standard output, the way Pelko's main\n"
                         u"window would. With no FILE, or when FILE is -, reads standard input; several\n"
                         u"FILEs are quoted as one text, their concatenation.\n"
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
        // A short spelling stands before the long one, long ones line up.
        if (!QStringView(option.names).startsWith(u"-h") && !QStringView(option.names).startsWith(u"-V"))
            head += u"    "_s;
        head += QStringView(option.names);
        if (*option.valueName) {
            head += u' ';
            head += QStringView(option.valueName);
        }
        const QStringList lines =
            expandSettingNames(QStringView(japanese ? option.japaneseHelp : option.help).toString())
                .split(u'\n');
        if (head.size() > column)
            text += head + u'\n' + indent;
        else
            text += head.leftJustified(column + 2);
        text += lines.join(u'\n' + indent) + u'\n';
    }
    if (japanese)
        return text + u"\n"
                      u"オプションの値は次の引数か \"=\" の後に書きます (--mark='>')。後のオプションが\n"
                      u"前のものに優先します。\"--\" の後はすべてファイルです。\n"
                      u"\n"
                      u"入力の行末は LF、CR LF、CR のどれでもかまいません。最後の行末は空の行を\n"
                      u"作りません。文字は置き換えません: UTF-8 として正しくない入力は拒みます。\n"
                      u"\n"
                      u"16 MiB を超えるパイプからの入力は、すべて確かめ終わるまで $TMPDIR (既定\n"
                      u"/tmp) の一時ファイルに引用します。ファイルが複数のときは、つなげた入力を\n"
                      u"そこに置きます。\n"
                      u"\n"
                      u"終了ステータス: 成功で 0、読み書きの失敗 (開けないファイルなど) で 1、\n"
                      u"使い方の誤りか UTF-8 として正しくない入力で 2 (そのときは何も書きません)。\n"_s;
    return text + u"\n"
                  u"Options take their value as the next argument or after \"=\" (--mark='>');\n"
                  u"a later option overrides an earlier one; after \"--\" every argument is a FILE.\n"
                  u"\n"
                  u"Input lines may end with LF, CR LF or CR; a line end at the very end adds no\n"
                  u"empty line. Characters are never replaced: input that is not valid UTF-8 is\n"
                  u"refused.\n"
                  u"\n"
                  u"Input from a pipe beyond 16 MiB is quoted into a temporary file in $TMPDIR\n"
                  u"(default /tmp) until all of it has been checked; several FILEs are joined\n"
                  u"there first.\n"
                  u"\n"
                  u"Exit status: 0 when done, 1 when reading or writing failed (a FILE that cannot\n"
                  u"be read, say), 2 for a usage error or input that is not valid UTF-8 (nothing\n"
                  u"is written then).\n"_s;
}

} // namespace pelko
