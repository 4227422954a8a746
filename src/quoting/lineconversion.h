#pragma once

#include "quoting/decoration.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pelko {

// The six line forms, valued by their position in the main window's list.
enum class LineStyle { Plain = 0, Packed, Tab, TabPacked, Space, SpacePacked };

// The list text of each line form ("普通", "前詰め", ...), indexed by LineStyle.
QStringList lineStyleNames();

// The text shown for "no quote mark" and "no rule lines".
QString noneEntry();

struct QuoteOptions
{
    QString Mark, Line;
    qint16 LineWidth = 40, SpaceWidth = 5;
    LineStyle Style = LineStyle::Plain;
    bool Decorate = false;
    TagSettings Tags;
    QString LineEnd = QStringLiteral("\r\n");
};

// Source lines as the commands see them: a line ends at CR LF or a lone CR, a
// lone LF is an ordinary character, and a final line end leaves an empty line.
QStringList SplitSourceText(const QString &text);
QString QuoteLines(const QStringList &lines, const QuoteOptions &options);
// One pass, no list of lines: equal to QuoteLines(SplitSourceText(text), options).
QString QuoteText(const QString &text, const QuoteOptions &options);

// How text from outside the program is cut into lines. The defaults are the rules
// of SplitSourceText; Linux text also ends lines with a lone LF, and a POSIX text
// file ends its last line with a line end instead of starting an empty one.
struct LineBreakRules
{
    bool LoneLfEndsLine = false;
    bool FinalBreakEndsText = false;
};

// The rules for text that comes from Linux programs (clipboard, standard input).
constexpr LineBreakRules PlatformTextRules{true, false};
constexpr LineBreakRules PosixTextFileRules{true, true};

QStringList SplitSourceText(const QString &text, LineBreakRules rules);
QString QuoteText(const QString &text, const QuoteOptions &options, LineBreakRules rules);
// The same conversion on UTF-8 text, without decoding it: the input must be valid
// UTF-8 and the result is UTF-8.
QByteArray quoteUtf8Text(QByteArrayView utf8, const QuoteOptions &options, LineBreakRules rules);
// The same, handing the result to sink in pieces of about a quarter megabyte instead
// of building it whole; stops and returns false as soon as sink returns false.
bool quoteUtf8Text(QByteArrayView utf8, const QuoteOptions &options, LineBreakRules rules,
                   const std::function<bool(QByteArrayView)> &sink);

// The same conversion on UTF-8 text cut into pieces just after line ends, each piece quoted on
// its own (on several threads at once, say): the quotations of the pieces, put one after the
// other in the text's order, are exactly what quoteUtf8Text gives for the whole text. Every
// piece but the last must end with an LF that ends a line by the rules (any LF when they let a
// lone LF end a line, else the LF of a CR LF); pieces may be empty. The rule line above the
// text belongs to the first piece, the one below it and the end of the last line to the last.
class Utf8PieceQuoter
{
public:
    Utf8PieceQuoter(const QuoteOptions &options, LineBreakRules rules);
    ~Utf8PieceQuoter();
    Utf8PieceQuoter(const Utf8PieceQuoter &) = delete;
    Utf8PieceQuoter &operator=(const Utf8PieceQuoter &) = delete;

    // The quotation of piece, valid until the next call; the buffer that holds it is kept for
    // the next piece. Throws std::bad_alloc when it cannot grow.
    QByteArrayView quote(QByteArrayView piece, bool first, bool last);
    // The same handed to sink in pieces of about a quarter megabyte, a line longer than that
    // as it is; false as soon as sink returns false.
    bool quote(QByteArrayView piece, bool first, bool last, const std::function<bool(QByteArrayView)> &sink);
    // The quotation of piece as spans to be written one after the other, valid until the next
    // call: the text of a line of LongSpan bytes or more is not copied, its span points into
    // piece; the rest is in a buffer that is kept for the next piece. Throws std::bad_alloc
    // when that cannot grow.
    const std::vector<QByteArrayView> &quoteAsSpans(QByteArrayView piece, bool first, bool last);
    static constexpr qsizetype LongSpan = 16 * 1024;
    // Lets quoteAsSpans build in capacity bytes at data, memory the caller owns and keeps until
    // the quoter is gone, as long as a quotation fits there; a larger one moves to a buffer of
    // the quoter's own.
    void setSpanBuffer(char *data, qsizetype capacity);
    // The bytes that each line adds to its text (mark, decoration, line end).
    qsizetype lineOverhead() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The same conversion on UTF-8 text that arrives in pieces, for texts too large to be held
// whole: the pieces written one after the other give exactly what quoteUtf8Text gives for
// their concatenation. Every piece must end where a character ends; a line, a CR LF or the
// blanks that packing removes may run across pieces. The result goes to sink in pieces of
// about a quarter megabyte.
class Utf8QuoteStream
{
public:
    Utf8QuoteStream(const QuoteOptions &options, LineBreakRules rules,
                    std::function<bool(QByteArrayView)> sink);
    ~Utf8QuoteStream();
    Utf8QuoteStream(const Utf8QuoteStream &) = delete;
    Utf8QuoteStream &operator=(const Utf8QuoteStream &) = delete;

    // Quotes the next piece of the text; false as soon as sink has returned false.
    bool write(QByteArrayView piece);
    // Ends the text: writes what follows its last line and hands everything left to sink.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pelko
