#include "commands/quotecommand.h"

#include "platform/busycursor.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "settings/schema.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QtNumeric>
#include <algorithm>
#include <limits>
#include <new>

namespace pelko {

namespace {

// Longer clipboard texts are more than the programs that paste them could take: lengths of
// 32 bits are common among them (GTK's selection data, the strings of Qt 5).
constexpr qsizetype MostCodeUnits = std::numeric_limits<int>::max();
// The quotation in UTF-16, and the UTF-8 copy, up to three bytes a code unit, that the
// clipboard makes for a paste.
constexpr qint64 BytesPerCodeUnit = 2 + 3;

// The quotation of one empty line: the frame of every line and both rule lines.
qsizetype emptyLineQuotation(const QuoteOptions &options)
{
    return QuoteText(QString(), options, PlatformTextRules).size();
}

// MemAvailable of /proc/meminfo in bytes; nullopt where the system does not tell.
std::optional<qint64> availableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file reports a size of 0, so atEnd() cannot be used; readAll() reads to the end.
    const QByteArray contents = meminfo.readAll();
    const QByteArray key("\nMemAvailable:");
    const qsizetype at = contents.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype end = contents.indexOf('\n', at + key.size());
    QByteArray value = contents.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed();
    if (!value.endsWith(" kB"))
        return std::nullopt;
    value.chop(3);
    bool ok = false;
    const qint64 kilobytes = value.trimmed().toLongLong(&ok);
    if (!ok || kilobytes < 0 || kilobytes > std::numeric_limits<qint64>::max() / 1024)
        return std::nullopt;
    return kilobytes * 1024;
}

// How a read that brought no text ends the command, and the box it shows (none when empty).
struct ReadFailure
{
    QuoteOutcome outcome;
    QString message;
};

ReadFailure readFailure(ClipboardProblem problem)
{
    switch (problem) {
    case ClipboardProblem::NeedsFocus:
        return {QuoteOutcome::EmptyClipboard, needsFocusMessage()};
    case ClipboardProblem::NoAnswer:
        return {QuoteOutcome::NoAnswer, noAnswerMessage()};
    case ClipboardProblem::OwnerGone:
        return {QuoteOutcome::OwnerGone, ownerGoneMessage()};
    case ClipboardProblem::InvalidText:
        return {QuoteOutcome::InvalidText, invalidClipboardMessage()};
    case ClipboardProblem::TooLarge:
        return {QuoteOutcome::TooLarge, tooLargeMessage()};
    case ClipboardProblem::Busy:
    case ClipboardProblem::Interrupted:
        // Another run is waiting for the clipboard, or the program is ending.
        return {QuoteOutcome::Busy, QString()};
    case ClipboardProblem::None:
    case ClipboardProblem::NoText:
    case ClipboardProblem::Unavailable:
        break;
    }
    return {QuoteOutcome::EmptyClipboard, invalidClipboardMessage()};
}

} // namespace

QString readFailureMessage(ClipboardProblem problem)
{
    return readFailure(problem).message;
}

QString invalidClipboardMessage()
{
    return QCoreApplication::translate("QuoteCommand", "クリップボードに格納されているデータが無効です。");
}

QString quotedMessage()
{
    return QCoreApplication::translate("QuoteCommand", "引用符をつけましたよ～");
}

QString tooLargeMessage()
{
    return QCoreApplication::translate("QuoteCommand", "引用した結果が大きすぎるため、中止しました。");
}

QString needsFocusMessage()
{
    return QCoreApplication::translate(
        "QuoteCommand",
        "このデスクトップでは、Pelko のウィンドウがアクティブなときにしかクリップボードを読めないため、"
        "引用できませんでした。\n"
        "ウィンドウのボタンで引用するか、「pelko --quote」を実行するキーボードショートカットを"
        "デスクトップの設定で登録してください。");
}

QString noAnswerMessage()
{
    return QCoreApplication::translate(
        "QuoteCommand",
        "クリップボードのデータを持っているプログラムが応答しないため、引用できませんでした。");
}

QString ownerGoneMessage()
{
    return QCoreApplication::translate(
        "QuoteCommand",
        "クリップボードのデータを持っているプログラムが受け渡しの途中で終了したため、引用できませんでした。");
}

qsizetype quotationSizeBound(const QString &text, const QuoteOptions &options)
{
    constexpr qsizetype Unbounded = std::numeric_limits<qsizetype>::max();

    // Every line gets the same frame (indentation, mark, decoration, line end) around at most
    // its own text, and the rule lines come once above and once below. A rule line is
    // measured with one copy of its text and the other copies are counted, so that a wide
    // rule is not built just to be measured.
    QuoteOptions noRules = options;
    noRules.Line = noneEntry();
    const qsizetype perLine = emptyLineQuotation(noRules);
    qsizetype rules = 0;
    if (options.Line != noneEntry()) {
        QuoteOptions oneCopy = options;
        oneCopy.LineWidth = 1;
        const qsizetype oneCopyRules = emptyLineQuotation(oneCopy) - perLine;
        const qsizetype moreCopies = std::max<qsizetype>(options.LineWidth, 1) - 1;
        qsizetype more = 0;
        if (qMulOverflow(options.Line.size(), 2 * moreCopies, &more) ||
            qAddOverflow(oneCopyRules, more, &rules))
            return Unbounded;
    }

    // A line ends at a CR, at an LF or at the end of the text.
    const qsizetype lines = text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n')) + 1;
    qsizetype bound = 0;
    if (qMulOverflow(lines, perLine, &bound) || qAddOverflow(bound, text.size(), &bound) ||
        qAddOverflow(bound, rules, &bound))
        return Unbounded;
    return bound;
}

bool quotationFits(qsizetype codeUnits)
{
    if (codeUnits > MostCodeUnits)
        return false;
    const std::optional<qint64> available = availableMemory();
    return !available || codeUnits * BytesPerCodeUnit <= *available;
}

std::optional<QString> quoteIfItFits(const QString &text, const QuoteOptions &options)
{
    if (!quotationFits(quotationSizeBound(text, options)))
        return std::nullopt;
    try {
        return QuoteText(text, options, PlatformTextRules);
    } catch (const std::bad_alloc &) {
        // The memory was taken between the look at it and the allocation.
        return std::nullopt;
    }
}

std::optional<QByteArray> quoteUtf8IfItFits(QString text, const QuoteOptions &options)
{
    if (!quotationFits(quotationSizeBound(text, options)))
        return std::nullopt;
    try {
        // The text in UTF-16 goes as soon as it is in UTF-8, before the quotation is made.
        const QByteArray utf8 = text.toUtf8();
        text = QString();
        return quoteUtf8Text(utf8, options, PlatformTextRules);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

QuoteOutcome QuoteClipboard(const QuoteChoices &choices, Dialogs &dialogs, Clipboard &clipboard,
                            const SettingsStore &store, const std::function<void(QuoteOutcome)> &decided)
{
    auto decide = [&decided](QuoteOutcome outcome) {
        if (decided)
            decided(outcome);
    };
    // Reading a large clipboard from another program takes time too; the windows go on
    // painting meanwhile.
    BusyCursor busy;
    // Quoted in UTF-8, the encoding the clipboard serves, so that it keeps one copy; a text
    // with a lone surrogate, which UTF-8 cannot carry, is quoted and handed over as it is.
    std::optional<QByteArray> utf8Result;
    std::optional<QString> result;
    {
        // The source text goes before the confirmation, which waits for the user while the
        // clipboard serves the result.
        ClipboardText read = clipboard.readText();
        QString text = std::move(read.text);
        if (text.isEmpty()) {
            busy.release();
            const ReadFailure failure = readFailure(read.problem);
            decide(failure.outcome);
            if (!failure.message.isEmpty())
                dialogs.messageBox(failure.message, Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
            return failure.outcome;
        }
        const QString lineEnd = platformLineEnd(ChooseLineEnd(choices.Decorate, choices.Tags), store);
        const QuoteOptions options = gatherQuoteOptions(choices, store, choices.Decorate, lineEnd);
        if (QStringView(text).isValidUtf16())
            utf8Result = quoteUtf8IfItFits(std::move(text), options);
        else
            result = quoteIfItFits(text, options);
    }
    if (!utf8Result && !result) {
        busy.release();
        decide(QuoteOutcome::TooLarge);
        dialogs.messageBox(tooLargeMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
        return QuoteOutcome::TooLarge;
    }

    clipboard.clear();
    if (utf8Result)
        clipboard.setUtf8Text(*utf8Result);
    else
        clipboard.setText(*result);
    utf8Result.reset();
    result.reset();
    busy.release();
    decide(QuoteOutcome::Quoted);

    if (readInteger(store, Settings::AddCheck) == 1)
        dialogs.messageBox(quotedMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Information, nullptr);
    return QuoteOutcome::Quoted;
}

} // namespace pelko
