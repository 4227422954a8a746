#include "app/commandline.h"

#include "commandline/optionparser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// Ids of the options that are no action of the program; the actions follow them.
enum OptionId { QtOptionWithValue = 1, QtFlag };

struct ActionRow
{
    const char16_t *longName;
    const char16_t *shortNames; // each letter is one short spelling
    CommandLineAction action;
};

// The program's own options; each adds one row.
const ActionRow Actions[] = {
    {u"quote", u"", CommandLineAction::Quote},
    {u"show", u"", CommandLineAction::Show},
    {u"tray", u"", CommandLineAction::StartInTray},
    {u"quit", u"", CommandLineAction::Quit},
    {u"help", u"h", CommandLineAction::Help},
    {u"version", u"Vv", CommandLineAction::Version}, // -v has always been the version too
};

// Qt's options that take a value (as "-name value" or "-name=value"), and those that take
// none; both with one or two dashes.
const char16_t *const QtOptionsWithValue[] = {
    u"platform",    u"platformpluginpath", u"platformtheme", u"plugin",  u"qwindowgeometry",
    u"qwindowicon", u"qwindowtitle",       u"session",       u"display", u"geometry",
    u"style",       u"stylesheet",         u"qmljsdebugger", u"name",    u"title",
    u"visual"};
const char16_t *const QtFlags[] = {u"reverse", u"widgetcount", u"nograb", u"dograb", u"sync", u"testability"};

// The first id of the actions.
constexpr int FirstAction = QtFlag + 1;

const QList<OptionDefinition> &optionDefinitions()
{
    static const QList<OptionDefinition> definitions = [] {
        QList<OptionDefinition> all;
        int id = FirstAction;
        for (const ActionRow &row : Actions) {
            all.append({id, QString::fromUtf16(row.longName), QChar(), false, false});
            for (const char16_t *letter = row.shortNames; *letter; ++letter)
                all.append({id, QString(), QChar(*letter), false, false});
            ++id;
        }
        for (const char16_t *name : QtOptionsWithValue)
            all.append({QtOptionWithValue, QString::fromUtf16(name), QChar(), true, true});
        for (const char16_t *name : QtFlags)
            all.append({QtFlag, QString::fromUtf16(name), QChar(), false, true});
        return all;
    }();
    return definitions;
}

QList<int> endingIds()
{
    QList<int> ids;
    for (qsizetype i = 0; i < qsizetype(std::size(Actions)); ++i) {
        if (Actions[i].action == CommandLineAction::Help || Actions[i].action == CommandLineAction::Version)
            ids.append(FirstAction + int(i));
    }
    return ids;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    const ParsedOptions parsed = parseOptions(optionDefinitions(), arguments, endingIds());
    if (!parsed.error.isEmpty()) {
        result.error = parsed.error;
        return result;
    }
    QString chosenBy;
    for (const ParsedOption &option : parsed.options) {
        if (option.id == QtOptionWithValue) {
            const QStringView name =
                QStringView(option.spelling).sliced(option.spelling.startsWith(u"--") ? 2 : 1);
            if (name == u"platform")
                result.qtPlatform = option.value.toLocal8Bit();
            else if (name == u"display")
                result.qtDisplay = option.value.toLocal8Bit();
            continue;
        }
        if (option.id < FirstAction)
            continue;
        const CommandLineAction action = Actions[option.id - FirstAction].action;
        const bool ending = action == CommandLineAction::Help || action == CommandLineAction::Version;
        if (!chosenBy.isEmpty() && result.action != action && !ending) {
            result.error = u"option '%1' cannot be combined with '%2'"_s.arg(option.spelling, chosenBy);
            return result;
        }
        chosenBy = option.spelling;
        result.action = action;
    }
    const bool ended =
        result.action == CommandLineAction::Help || result.action == CommandLineAction::Version;
    if (!ended && !parsed.operands.isEmpty())
        result.error = u"extra operand '%1'"_s.arg(parsed.operands.first());
    return result;
}

QString commandLineHelp(HelpLanguage language)
{
    if (language == HelpLanguage::Japanese)
        return u"使い方: pelko [--quote | --show | --tray | --quit | --help | --version]\n"
               u"クリップボードのテキストの各行の頭に引用符をつけます。\n"
               u"\n"
               u"      --quote    タスクトレイのアイコンをクリックしたときと同じように、\n"
               u"                 動いている Pelko (なければタスクトレイに起動したもの) で\n"
               u"                 クリップボードを引用する。終了ステータスは、引用できたとき 0、\n"
               u"                 できなかったとき 1 (理由は標準エラー出力へ)、引数の誤りで 2\n"
               u"      --show     タスクトレイからウィンドウを出す\n"
               u"      --tray     タスクトレイに入れて起動する (トレイがなければウィンドウ)\n"
               u"      --quit     動いている Pelko を、設定を保存して終了させる。\n"
               u"                 動いていなければ終了ステータス 1\n"
               u"  -h, --help     このヘルプを表示して終了する\n"
               u"  -V, -v, --version\n"
               u"                 バージョンを表示して終了する\n"
               u"\n"
               u"Qt のオプション -platform 名前 と -display ディスプレイ も使えます。\n"
               u"デスクトップのキーボード設定で 'pelko --quote' をキーに割り当てると、\n"
               u"キーボードから引用できます。詳しくは pelko(1) を見てください。\n"_s;
    return u"Usage: pelko [--quote | --show | --tray | --quit | --help | --version]\n"
           u"Puts a quote mark in front of every line of the clipboard text.\n"
           u"\n"
           u"      --quote    quote the clipboard as a click on the tray icon does, in the\n"
           u"                 running copy or in one started in the tray; exit status 0 when\n"
           u"                 the quotation was made, 1 when not (the reason on standard\n"
           u"                 error), 2 for bad arguments\n"
           u"      --show     bring the window out of the tray\n"
           u"      --tray     start in the tray (the window where there is no tray)\n"
           u"      --quit     end the running copy, saving its settings; exit status 1\n"
           u"                 when none runs\n"
           u"  -h, --help     show this help and exit\n"
           u"  -V, -v, --version\n"
           u"                 show the version and exit\n"
           u"\n"
           u"Qt's options -platform NAME and -display DISPLAY are taken too.\n"
           u"Bind a key to 'pelko --quote' in the desktop's keyboard settings to quote from\n"
           u"the keyboard; see the manual page pelko(1).\n"_s;
}

int writeStandardOutput(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    // The buffer is written out only now: /dev/full fails here.
    const bool closed = std::fclose(stdout) == 0;
    if (written && closed)
        return 0;
    std::fprintf(stderr, "pelko: write error: %s\n", std::strerror(errno));
    return 1;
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
