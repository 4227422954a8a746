// Line conversion with options taken from the input: the one-pass conversions on UTF-16 and
// UTF-8, the streaming ones, the one a piece at a time cut after line ends and the
// list-of-lines one must all give the same quotation, and
// that quotation must be the one a plain reading of the rules builds.
//
// Input layout (fuzzinput.h reads it; a short input reads as zeros):
//   byte 0        line form, taken modulo 6
//   byte 1        bit 0 decorate, bit 1 TagBR, bit 2 a lone LF ends a line, bit 3 a final line
//                 end ends the text, bits 4-5 line end (0 the quote command's choice, 1 LF,
//                 2 "<br>" CR LF, 3 a text that follows), bit 6 no quote mark, bit 7 no rule lines
//   bytes 2-3     LineWidth, 16-bit signed, low byte first
//   bytes 4-5     SpaceWidth, the same
//   bytes 6-7     style flags: bits 0-2 TagB, 3-5 TagI, 6-8 TagU, 9-11 TagS, by column
//   bytes 8-9     which of the twelve attribute texts follow, bit i for TagData[i]
//   byte 10       after how many pieces the streaming sink refuses more (0: never); also which
//                 line ends cut the text into pieces quoted on their own
//   then          the mark (unless bit 6), the rule text (unless bit 7), the line end text
//                 (line end 3) and each attribute text named in bytes 8-9, every one a length
//                 byte and that many bytes of UTF-8
//   the rest      the source text: as UTF-16 code units, and as UTF-8 when it is valid UTF-8

#include "fuzzinput.h"
#include "quoting/decoration.h"
#include "quoting/lineconversion.h"

#include <algorithm>

using namespace pelko;
using namespace pelko::fuzz;

namespace {

struct FuzzCase
{
    QuoteOptions options;
    LineBreakRules rules;
    int stopAfterPieces = 0;
    QByteArrayView text;
};

FuzzCase readCase(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    FuzzCase c;
    QuoteOptions &o = c.options;
    o.Style = static_cast<LineStyle>(in.byte() % 6);
    const std::uint8_t flags = in.byte();
    o.Decorate = flags & 0x01;
    o.Tags.TagBR = flags & 0x02;
    c.rules.LoneLfEndsLine = flags & 0x04;
    c.rules.FinalBreakEndsText = flags & 0x08;
    const int lineEnd = (flags >> 4) & 0x03;
    o.LineWidth = in.signedWord();
    o.SpaceWidth = in.signedWord();
    const std::uint16_t styles = in.word();
    for (int column = 0; column < 3; ++column) {
        o.Tags.TagB[column] = styles & (1 << column);
        o.Tags.TagI[column] = styles & (1 << (3 + column));
        o.Tags.TagU[column] = styles & (1 << (6 + column));
        o.Tags.TagS[column] = styles & (1 << (9 + column));
    }
    const std::uint16_t present = in.word();
    c.stopAfterPieces = in.byte();

    o.Mark = (flags & 0x40) ? noneEntry() : in.utf8Text();
    o.Line = (flags & 0x80) ? noneEntry() : in.utf8Text();
    const QString lineEndText = lineEnd == 3 ? in.utf8Text() : QString();
    for (int i = 0; i < 12; ++i) {
        if (present & (1 << i))
            o.Tags.TagData[i] = in.utf8Text();
    }
    switch (lineEnd) {
    case 0:
        o.LineEnd = ChooseLineEnd(o.Decorate, o.Tags);
        break;
    case 1:
        o.LineEnd = QStringLiteral("\n");
        break;
    case 2:
        o.LineEnd = QStringLiteral("<br>\r\n");
        break;
    default:
        o.LineEnd = lineEndText;
        break;
    }
    c.text = in.rest();
    return c;
}

// A bound on the size of any quotation of the case, in code units (UTF-8 needs at most three
// bytes for each). The rule line grows with LineWidth × the rule text and every line with
// SpaceWidth, so a few kilobytes of input can ask for gigabytes; such cases are left out.
qsizetype outputBound(const FuzzCase &c)
{
    const QuoteOptions &o = c.options;
    qsizetype tags = 64; // "<font", the attribute names, quotes, style elements
    for (const QString &data : o.Tags.TagData)
        tags += data.size();
    qsizetype indentation = 1;
    if (o.Style == LineStyle::Space || o.Style == LineStyle::SpacePacked)
        indentation = std::max<qsizetype>(o.SpaceWidth, 1);
    const qsizetype rule =
        o.Line.size() * std::max<qsizetype>(o.LineWidth, 1) + tags + indentation + o.LineEnd.size();
    const qsizetype perLine = indentation + o.Mark.size() + 2 * tags + o.LineEnd.size();
    const qsizetype lines = c.text.count('\r') + c.text.count('\n') + 1;
    return 2 * rule + lines * perLine + c.text.size();
}

// The rules written out the plain way, to compare the optimised conversion with.

QStringList referenceSplit(const QString &text, LineBreakRules rules)
{
    QStringList lines;
    QString line;
    bool endedWithBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        endedWithBreak = true;
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' && rules.LoneLfEndsLine) {
        } else {
            line += c;
            endedWithBreak = false;
            continue;
        }
        lines.append(line);
        line.clear();
    }
    // The text is read as if a line end followed it; a POSIX text file's own final line end
    // (or an empty file) starts no further line.
    if (!(rules.FinalBreakEndsText && (text.isEmpty() || endedWithBreak)))
        lines.append(line);
    return lines;
}

TagPair referenceTagPair(const TagSettings &tags, int column)
{
    QString font = QStringLiteral("<font");
    const char *names[] = {" color=\"", " face=\"", " size=\""};
    for (int row = 0; row < 3; ++row) {
        if (!tags.TagData[3 * row + column].isEmpty())
            font += QLatin1StringView(names[row]) + tags.TagData[3 * row + column] + u'"';
    }
    if (!tags.TagData[9 + column].isEmpty())
        font += u' ' + tags.TagData[9 + column];
    font += u'>';
    const bool useFont = column == 1 || font != QStringLiteral("<font>");
    TagPair pair;
    if (useFont) {
        pair.Open = font;
        pair.Close = QStringLiteral("</font>");
    }
    const std::array<bool, 3> *flags[] = {&tags.TagB, &tags.TagI, &tags.TagU, &tags.TagS};
    const char16_t letters[] = u"bius";
    for (int i = 0; i < 4; ++i) {
        if ((*flags[i])[column]) {
            const QChar letter{letters[i]};
            pair.Open = QStringLiteral("<") + letter + u'>' + pair.Open;
            pair.Close = pair.Close + QStringLiteral("</") + letter + u'>';
        }
    }
    return pair;
}

QString referenceQuote(const QStringList &lines, const QuoteOptions &o)
{
    const QString none = noneEntry();
    QString indentation;
    const bool tab = o.Style == LineStyle::Tab || o.Style == LineStyle::TabPacked;
    const bool space = o.Style == LineStyle::Space || o.Style == LineStyle::SpacePacked;
    const bool packed =
        o.Style == LineStyle::Packed || o.Style == LineStyle::TabPacked || o.Style == LineStyle::SpacePacked;
    if (tab)
        indentation = QStringLiteral("\t");
    for (int i = 1; space && i < o.SpaceWidth; ++i)
        indentation += QChar(u'\u3000');

    QString ruleLine;
    if (o.Line != none) {
        QString rule;
        for (int i = 0; i < std::max<int>(o.LineWidth, 1); ++i)
            rule += o.Line;
        if (o.Decorate) {
            const TagPair pair = referenceTagPair(o.Tags, 1);
            rule = pair.Open + rule + pair.Close;
        }
        ruleLine = indentation + rule + o.LineEnd;
    }
    QString mark;
    if (o.Mark != none) {
        mark = o.Mark;
        if (o.Decorate) {
            const TagPair pair = referenceTagPair(o.Tags, 0);
            mark = pair.Open + mark + pair.Close;
        }
    }
    const TagPair text = o.Decorate ? referenceTagPair(o.Tags, 2) : TagPair{};

    QString result = ruleLine;
    for (QString line : lines) {
        while (packed && (line.startsWith(u' ') || line.startsWith(QChar(u'\u3000'))))
            line.remove(0, 1);
        result += indentation + mark + text.Open + line + text.Close + o.LineEnd;
    }
    return result + ruleLine;
}

bool isValidUtf8(QByteArrayView bytes)
{
    // Decoding replaces every bad sequence with U+FFFD, whose own encoding is three bytes
    // that the input would have had to hold at that place.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void checkStreaming(QByteArrayView utf8, const FuzzCase &c, const QByteArray &whole)
{
    QByteArray streamed;
    int pieces = 0;
    bool refused = false;
    bool calledAfterRefusal = false;
    const bool finished = quoteUtf8Text(utf8, c.options, c.rules, [&](QByteArrayView piece) {
        calledAfterRefusal = calledAfterRefusal || refused;
        streamed += piece;
        refused = c.stopAfterPieces != 0 && ++pieces == c.stopAfterPieces;
        return !refused;
    });
    check(!calledAfterRefusal, "the sink is called again after it refused a piece");
    check(finished == !refused, "the streaming conversion reports whether the sink took everything");
    if (!refused)
        check(streamed == whole, "streaming quoteUtf8Text == quoteUtf8Text");
    else
        check(whole.startsWith(streamed), "the pieces before a refusal start the quotation");
}

// The text in pieces cut where characters end, every few characters, with empty pieces
// between some of them, through Utf8QuoteStream.
void checkPieceStream(QByteArrayView utf8, const FuzzCase &c, const QByteArray &whole)
{
    QByteArray streamed;
    Utf8QuoteStream stream(c.options, c.rules, [&streamed](QByteArrayView piece) {
        streamed += piece;
        return true;
    });
    const int charactersPerPiece = 1 + c.stopAfterPieces % 5;
    qsizetype start = 0;
    int characters = 0;
    for (qsizetype i = 0; i <= utf8.size(); ++i) {
        const bool characterStarts = i == utf8.size() || (quint8(utf8[i]) & 0xC0) != 0x80;
        if (!characterStarts || i == start || ++characters % charactersPerPiece != 0)
            continue;
        check(stream.write(utf8.sliced(start, i - start)), "the stream takes a piece");
        if (characters % 3 == 0)
            check(stream.write({}), "the stream takes an empty piece");
        start = i;
    }
    check(stream.write(utf8.sliced(start)), "the stream takes the last piece");
    check(stream.finish(), "the stream finishes");
    check(streamed == whole, "Utf8QuoteStream in pieces == quoteUtf8Text");
}

// The text cut just after line ends (some of them, picked by the refusal byte, with empty
// pieces between some of them), each piece quoted on its own through Utf8PieceQuoter, into its
// buffer and through a sink by turns.
void checkLinePieces(QByteArrayView utf8, const FuzzCase &c, const QByteArray &whole)
{
    Utf8PieceQuoter quoter(c.options, c.rules);
    QByteArray joined;
    const unsigned pick = unsigned(c.stopAfterPieces);
    int cuts = 0;
    qsizetype start = 0;
    auto put = [&](qsizetype end, bool last) {
        const QByteArrayView piece = utf8.sliced(start, end - start);
        const bool first = cuts == 0;
        if (cuts % 3 == 0) {
            joined += quoter.quote(piece, first, last);
        } else if (cuts % 3 == 1) {
            for (const QByteArrayView span : quoter.quoteAsSpans(piece, first, last))
                joined += span;
        } else {
            check(quoter.quote(piece, first, last,
                               [&joined](QByteArrayView part) {
                                   joined += part;
                                   return true;
                               }),
                  "the piece quoter's sink takes everything");
        }
        ++cuts;
        start = end;
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const bool endsLine = utf8[i] == '\n' && (c.rules.LoneLfEndsLine || (i > 0 && utf8[i - 1] == '\r'));
        if (!endsLine || ((pick >> (i % 8)) & 1) == 0)
            continue;
        put(i + 1, false);
        if (pick & 0x80)
            put(i + 1, false); // an empty piece
    }
    put(utf8.size(), true);
    check(joined == whole, "Utf8PieceQuoter on pieces cut after line ends == quoteUtf8Text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzCase c = readCase(data, size);
    if (outputBound(c) > (qsizetype(1) << 19))
        return -1;
    const QuoteOptions &o = c.options;

    const QString text = utf16FromBytes(c.text);
    const QStringList lines = SplitSourceText(text);
    const QString quoted = QuoteText(text, o);
    check(quoted == QuoteLines(lines, o), "QuoteText == QuoteLines(SplitSourceText)");
    check(lines == referenceSplit(text, LineBreakRules{}), "SplitSourceText follows the rules");
    check(quoted == referenceQuote(lines, o), "QuoteLines follows the rules");

    const QStringList ruledLines = SplitSourceText(text, c.rules);
    check(QuoteText(text, o, c.rules) == QuoteLines(ruledLines, o),
          "QuoteText(rules) == QuoteLines(SplitSourceText(rules))");
    check(ruledLines == referenceSplit(text, c.rules), "SplitSourceText(rules) follows the rules");

    if (isValidUtf8(c.text)) {
        const QByteArray utf8 = quoteUtf8Text(c.text, o, c.rules);
        check(utf8 == QuoteText(QString::fromUtf8(c.text), o, c.rules).toUtf8(),
              "quoteUtf8Text == QuoteText(fromUtf8).toUtf8()");
        checkStreaming(c.text, c, utf8);
        checkPieceStream(c.text, c, utf8);
        checkLinePieces(c.text, c, utf8);
    }
    return 0;
}
