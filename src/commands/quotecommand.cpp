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
#include <sys/mman.h>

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

namespace {

// The frame of a quotation in one encoding: what every line adds to its own text, and the two
// rule lines; unbounded when these are larger than any size.
struct QuotationFrame
{
    qsizetype perLine = 0;
    qsizetype rules = 0;
    bool unbounded = false;
};

// measure gives the size, in the encoding, of the quotation of one empty line.
template<typename Measure>
QuotationFrame quotationFrame(const QuoteOptions &options, qsizetype lineTextSize, const Measure &measure)
{
    // Every line gets the same frame (indentation, mark, decoration, line end) around at most
    // its own text, and the rule lines come once above and once below. A rule line is
    // measured with one copy of its text and the other copies are counted, so that a wide
    // rule is not built just to be measured.
    QuotationFrame frame;
    QuoteOptions noRules = options;
    noRules.Line = noneEntry();
    frame.perLine = measure(noRules);
    if (options.Line != noneEntry()) {
        QuoteOptions oneCopy = options;
        oneCopy.LineWidth = 1;
        const qsizetype oneCopyRules = measure(oneCopy) - frame.perLine;
        const qsizetype moreCopies = std::max<qsizetype>(options.LineWidth, 1) - 1;
        qsizetype more = 0;
        frame.unbounded = qMulOverflow(lineTextSize, 2 * moreCopies, &more) ||
                          qAddOverflow(oneCopyRules, more, &frame.rules);
    }
    return frame;
}

qsizetype boundOf(const QuotationFrame &frame, qsizetype lines, qsizetype textSize)
{
    qsizetype bound = 0;
    if (frame.unbounded || qMulOverflow(lines, frame.perLine, &bound) ||
        qAddOverflow(bound, textSize, &bound) || qAddOverflow(bound, frame.rules, &bound))
        return std::numeric_limits<qsizetype>::max();
    return bound;
}

// The sum of perByte over the bytes of utf8, counted in blocks of a fixed length into a byte,
// which the compiler turns into vector instructions: a tenth of the time of a plain loop over a
// large clipboard. Block times the largest value of perByte must stay below 256.
template<qsizetype Block, typename PerByte> qsizetype sumOverBytes(QByteArrayView utf8, PerByte perByte)
{
    qsizetype sum = 0;
    const char *at = utf8.data();
    qsizetype left = utf8.size();
    for (; left >= Block; at += Block, left -= Block) {
        unsigned char inBlock = 0;
        for (qsizetype i = 0; i < Block; ++i)
            inBlock += perByte(at[i]);
        sum += inBlock;
    }
    for (; left > 0; ++at, --left)
        sum += perByte(*at);
    return sum;
}

// The number of CRs and LFs, each of which may end a line.
qsizetype lineEndCount(QByteArrayView utf8)
{
    return sumOverBytes<128>(utf8,
                             [](char c) { return static_cast<unsigned char>((c == '\r') | (c == '\n')); });
}

// The length in UTF-16 code units of well-formed UTF-8: one for every byte that starts a
// character, and one more for each of four bytes, which needs a surrogate pair.
qsizetype utf16Length(QByteArrayView utf8)
{
    return sumOverBytes<64>(utf8, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return static_cast<unsigned char>(((byte & 0xC0) != 0x80) + (byte >= 0xF0));
    });
}

// The quotation frames in both encodings, and whether a quotation of a text of given counts
// may be built: held once in UTF-8 within the memory available, and within the limit of
// quotationFits in code units.
class QuotationLimit
{
public:
    explicit QuotationLimit(const QuoteOptions &options)
        : m_utf8Frame(
              quotationFrame(options, options.Line.toUtf8().size(),
                             [](const QuoteOptions &measured) {
                                 return quoteUtf8Text(QByteArrayView(), measured, PlatformTextRules).size();
                             }))
        , m_utf16Frame(
              quotationFrame(options, options.Line.size(),
                             [](const QuoteOptions &measured) { return emptyLineQuotation(measured); }))
        , m_available(availableMemory())
    {}

    // lineEnds CRs and LFs in bytes of UTF-8; codeUnits is asked for only when needed.
    template<typename CodeUnits>
    bool fits(qsizetype lineEnds, qsizetype bytes, const CodeUnits &codeUnits) const
    {
        const qsizetype bound = boundOf(m_utf8Frame, lineEnds + 1, bytes);
        if (m_available && bound > *m_available)
            return false;
        // The limit is one of UTF-16 code units, of which UTF-8 takes at least one byte each:
        // only a bound above it needs the text's length in code units.
        return bound <= MostCodeUnits || boundOf(m_utf16Frame, lineEnds + 1, codeUnits()) <= MostCodeUnits;
    }

private:
    QuotationFrame m_utf8Frame, m_utf16Frame;
    std::optional<qint64> m_available;
};

// Quotes a clipboard text as its pieces come in, on the thread that reads them, and keeps the
// quotation; the pieces themselves are not kept. Refuses the piece that would make the
// quotation too large.
class QuotationBuilder : public Utf8TextSink
{
public:
    explicit QuotationBuilder(const QuoteOptions &options)
        : m_options(options)
        , m_limit(options)
    {}

    ClipboardProblem take(QByteArrayView piece) override
    {
        m_lineEnds += lineEndCount(piece);
        m_bytes += piece.size();
        m_codeUnits += utf16Length(piece);
        if (!m_limit.fits(m_lineEnds, m_bytes, [this] { return m_codeUnits; }))
            return ClipboardProblem::TooLarge;
        try {
            // Made once the frame is known to fit: the stream builds the rule lines at once.
            if (!m_stream)
                m_stream.emplace(m_options, PlatformTextRules, [this](QByteArrayView quoted) {
                    append(quoted);
                    return true;
                });
            m_stream->write(piece);
        } catch (const std::bad_alloc &) {
            return ClipboardProblem::TooLarge;
        }
        return ClipboardProblem::None;
    }

    bool isEmpty() const { return m_bytes == 0; }
    // The quotation, once the whole text was taken; nullopt when it did not fit in memory.
    std::optional<QByteArray> finish()
    {
        if (!m_stream)
            return std::nullopt;
        try {
            m_stream->finish();
        } catch (const std::bad_alloc &) {
            return std::nullopt;
        }
        // The room left over from the last growth goes back.
        m_quotation.squeeze();
        return std::move(m_quotation);
    }

private:
    void append(QByteArrayView quoted)
    {
        if (m_quotation.capacity() - m_quotation.size() < quoted.size()) {
            // Grown in large steps, on huge pages where the system gives them for the asking:
            // a large quotation otherwise takes a page fault every four kilobytes, which costs
            // as much as the quoting itself.
            const qsizetype capacity = std::max(
                {2 * m_quotation.capacity(), m_quotation.size() + quoted.size(), qsizetype(HugePage)});
            m_quotation.reserve(capacity);
            adviseHugePages(m_quotation.data(), m_quotation.capacity());
        }
        m_quotation.append(quoted);
    }

    static void adviseHugePages(char *data, qsizetype size)
    {
        const auto begin = (reinterpret_cast<quintptr>(data) + HugePage - 1) & ~quintptr(HugePage - 1);
        const auto end = (reinterpret_cast<quintptr>(data) + quintptr(size)) & ~quintptr(HugePage - 1);
        if (end > begin)
            ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }

    static constexpr qsizetype HugePage = 2 << 20;

    QuoteOptions m_options;
    QuotationLimit m_limit;
    QByteArray m_quotation;
    std::optional<Utf8QuoteStream> m_stream;
    qsizetype m_lineEnds = 0;
    qsizetype m_bytes = 0;
    qsizetype m_codeUnits = 0;
};

} // namespace

qsizetype quotationSizeBound(const QString &text, const QuoteOptions &options)
{
    const QuotationFrame frame =
        quotationFrame(options, options.Line.size(),
                       [](const QuoteOptions &measured) { return emptyLineQuotation(measured); });
    // A line ends at a CR, at an LF or at the end of the text.
    const qsizetype lines = text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n')) + 1;
    return boundOf(frame, lines, text.size());
}

qsizetype utf8QuotationSizeBound(QByteArrayView utf8, const QuoteOptions &options)
{
    const QuotationFrame frame =
        quotationFrame(options, options.Line.toUtf8().size(), [](const QuoteOptions &measured) {
            return quoteUtf8Text(QByteArrayView(), measured, PlatformTextRules).size();
        });
    return boundOf(frame, lineEndCount(utf8) + 1, utf8.size());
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

std::optional<QByteArray> quoteUtf8TextIfItFits(QByteArrayView utf8, const QuoteOptions &options)
{
    // Only the quotation in UTF-8 is held: the clipboard serves every paste from it.
    if (!QuotationLimit(options).fits(lineEndCount(utf8), utf8.size(), [utf8] { return utf16Length(utf8); }))
        return std::nullopt;
    try {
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
    // Quoted in UTF-8, the encoding the clipboard hands over and serves, so that the text is
    // never decoded and the clipboard keeps one copy; a text with a lone surrogate, which UTF-8
    // cannot carry, is quoted and handed over as it is.
    std::optional<QByteArray> utf8Result;
    std::optional<QString> result;
    {
        // Quoted as the pieces come in, on the thread that reads them, while the windows go on;
        // the source text goes before the confirmation, which waits for the user while the
        // clipboard serves the result.
        const QString lineEnd = platformLineEnd(ChooseLineEnd(choices.Decorate, choices.Tags), store);
        const QuoteOptions options = gatherQuoteOptions(choices, store, choices.Decorate, lineEnd);
        QuotationBuilder builder(options);
        ClipboardUtf8Text read = clipboard.readUtf8Pieces(builder);
        if (read.problem != ClipboardProblem::None || (builder.isEmpty() && read.text.isEmpty())) {
            busy.release();
            const ReadFailure failure = readFailure(read.problem);
            decide(failure.outcome);
            if (!failure.message.isEmpty())
                dialogs.messageBox(failure.message, Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
            return failure.outcome;
        }
        if (!read.text.isEmpty())
            result = quoteIfItFits(read.text, options);
        else
            utf8Result = builder.finish();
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
