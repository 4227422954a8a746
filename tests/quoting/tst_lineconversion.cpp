/*
 * Tests the conversion of plain text into quoted lines, with marks, indents, rule lines and tags
 * around them. The same quotation is made by several routes: lines split first and then quoted,
 * UTF-16 text in one go, UTF-8 text in one go, through a sink, and in pieces as bytes or spans.
 * Tables with literal results fix what the output must be, and seeded random cases then hold the
 * routes against each other. The last groups check where spans point, that a failing sink ends the
 * work, and how much unused capacity a result keeps.
 */
#include "quoting/lineconversion.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

using namespace pelko;
using namespace Qt::StringLiterals;

// The data tables carry these types in their columns, which Qt Test handles through the meta-type
// system.
Q_DECLARE_METATYPE(pelko::LineStyle)
Q_DECLARE_METATYPE(pelko::QuoteOptions)
Q_DECLARE_METATYPE(pelko::LineBreakRules)

class TestLineConversion : public QObject
{
    Q_OBJECT

private slots:
    void splitSourceText_data();
    void splitSourceText();
    void splitWithRules_data();
    void splitWithRules();
    void styleTable_data();
    void styleTable();
    void decoratedTable_data();
    void decoratedTable();
    void options_data();
    void options();
    void quoteTextEqualsQuoteLinesOnRandomInput();
    void utf8EqualsUtf16OnRandomInput();
    void utf8PackedStylesTrimFullWidthSpaces();
    void streamingEqualsWhole_data();
    void streamingEqualsWhole();
    void spansPointIntoTheTextOrTheBuffer();
    void streamingStopsWhenTheSinkFails();
    void piecesEqualWholeOnRandomInput();
    void piecesEqualWhole_data();
    void piecesEqualWhole();
    void resultHoldsLittleSpareRoom_data();
    void resultHoldsLittleSpareRoom();
    void packingGivesBackLargeRemovals();
    void styleNames();
};

namespace {

// Sample texts are written with {CRLF}, {TAB} and {ZS} as in the examples.
QString expand(QString s)
{
    s.replace(u"{CRLF}"_s, u"\r\n"_s);
    s.replace(u"{TAB}"_s, u"\t"_s);
    s.replace(u"{ZS}"_s, u"\u3000"_s);
    return s;
}

// A width of 3 means three copies of the rule text but just two full-width spaces, since the space
// indent is one shorter than its width. LineEnd is left at its default, which the tables expect to
// be CR LF.
QuoteOptions exampleOptions(LineStyle style, const QString &line)
{
    QuoteOptions o;
    o.Mark = u">"_s;
    o.Line = line;
    o.LineWidth = 3;
    o.SpaceWidth = 3;
    o.Style = style;
    return o;
}

// The blank before "def" is what tells packed styles from the others. The tests also spell these
// two lines out as one text, so a change here must be made there too.
const QStringList exampleLines{u"abc"_s, u" def"_s};

} // namespace

void TestLineConversion::splitSourceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("one line") << u"abc"_s << QStringList{u"abc"_s};
    // By the default rules a line end separates two lines, so one at the very end has an empty
    // line after it.
    QTest::newRow("final CR LF leaves an empty line") << u"abc\r\n"_s << QStringList{u"abc"_s, QString()};
    QTest::newRow("lone CR") << u"a\rb"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty line between") << u"a\r\n\r\nb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("lone LF is a character") << u"a\nb"_s << QStringList{u"a\nb"_s};
    QTest::newRow("LF CR") << u"a\n\rb"_s << QStringList{u"a\n"_s, u"b"_s};
    QTest::newRow("final lone CR") << u"abc\r"_s << QStringList{u"abc"_s, QString()};
    // Only a CR directly followed by LF forms a pair. The first CR ends "a", the CR LF then ends
    // an empty line, and "b" is the third line.
    QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("empty text") << QString() << QStringList{QString()};
    QTest::newRow("only CR LF") << u"\r\n"_s << QStringList{QString(), QString()};
}

void TestLineConversion::splitSourceText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitSourceText(text), lines);
    // Default-constructed rules must mean the same as passing no rules at all.
    QCOMPARE(SplitSourceText(text, LineBreakRules{}), lines);
}

void TestLineConversion::splitWithRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineBreakRules>("rules");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("platform: LF ends a line")
        << u"a\nb"_s << PlatformTextRules << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("platform: final LF leaves an empty line")
        << u"a\n"_s << PlatformTextRules << QStringList{u"a"_s, QString()};
    QTest::newRow("platform: CR LF is one line end")
        << u"a\r\nb\rc\nd"_s << PlatformTextRules << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    // The order matters for pairing: LF followed by CR is two line ends with an empty line between
    // them, unlike CR LF.
    QTest::newRow("platform: LF CR is two")
        << u"a\n\rb"_s << PlatformTextRules << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("platform: empty text") << QString() << PlatformTextRules << QStringList{QString()};
    QTest::newRow("posix: final LF ends the last line")
        << u"a\nb\n"_s << PosixTextFileRules << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("posix: final CR LF") << u"a\r\n"_s << PosixTextFileRules << QStringList{u"a"_s};
    QTest::newRow("posix: no final line end")
        << u"a\nb"_s << PosixTextFileRules << QStringList{u"a"_s, u"b"_s};
    // FinalBreakEndsText takes away only the empty line after the last break. Here the first LF
    // ends "a" and the second ends an empty line, which stays.
    QTest::newRow("posix: empty line kept")
        << u"a\n\n"_s << PosixTextFileRules << QStringList{u"a"_s, QString()};
    QTest::newRow("posix: only a line end") << u"\n"_s << PosixTextFileRules << QStringList{QString()};
    // The one kind of rules under which empty text has no lines at all; without FinalBreakEndsText
    // it is one empty line.
    QTest::newRow("posix: empty text has no line") << QString() << PosixTextFileRules << QStringList{};
    // The first flag is LoneLfEndsLine and the second FinalBreakEndsText. With them set to false
    // and true, the LF stays inside the line while the final CR LF adds no empty line.
    QTest::newRow("final-break only, LF ordinary")
        << u"a\nb\r\n"_s << LineBreakRules{false, true} << QStringList{u"a\nb"_s};
}

void TestLineConversion::splitWithRules()
{
    QFETCH(QString, text);
    QFETCH(LineBreakRules, rules);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitSourceText(text, rules), lines);
}

void TestLineConversion::styleTable_data()
{
    QTest::addColumn<LineStyle>("style");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // One entry per style, holding the output without and with a rule line. The indent of a style
    // stands before the rule lines as well as before the marks.
    const struct
    {
        const char *name;
        LineStyle style;
        const char16_t *noRule;
        const char16_t *withRule;
    } rows[] = {
        {"plain", LineStyle::Plain, u">abc{CRLF}> def{CRLF}", u"---{CRLF}>abc{CRLF}> def{CRLF}---{CRLF}"},
        {"packed", LineStyle::Packed, u">abc{CRLF}>def{CRLF}", u"---{CRLF}>abc{CRLF}>def{CRLF}---{CRLF}"},
        {"tab", LineStyle::Tab, u"{TAB}>abc{CRLF}{TAB}> def{CRLF}",
         u"{TAB}---{CRLF}{TAB}>abc{CRLF}{TAB}> def{CRLF}{TAB}---{CRLF}"},
        {"tab packed", LineStyle::TabPacked, u"{TAB}>abc{CRLF}{TAB}>def{CRLF}",
         u"{TAB}---{CRLF}{TAB}>abc{CRLF}{TAB}>def{CRLF}{TAB}---{CRLF}"},
        {"space", LineStyle::Space, u"{ZS}{ZS}>abc{CRLF}{ZS}{ZS}> def{CRLF}",
         u"{ZS}{ZS}---{CRLF}{ZS}{ZS}>abc{CRLF}{ZS}{ZS}> def{CRLF}{ZS}{ZS}---{CRLF}"},
        {"space packed", LineStyle::SpacePacked, u"{ZS}{ZS}>abc{CRLF}{ZS}{ZS}>def{CRLF}",
         u"{ZS}{ZS}---{CRLF}{ZS}{ZS}>abc{CRLF}{ZS}{ZS}>def{CRLF}{ZS}{ZS}---{CRLF}"},
    };
    // Two rows come from each entry: noneEntry() as the line text switches the rule off, and "-"
    // with the width of 3 gives "---" above and below.
    for (const auto &row : rows) {
        QTest::addRow("%s, no rule", row.name)
            << row.style << noneEntry() << expand(QString::fromUtf16(row.noRule));
        QTest::addRow("%s, rule", row.name)
            << row.style << u"-"_s << expand(QString::fromUtf16(row.withRule));
    }
}

void TestLineConversion::styleTable()
{
    QFETCH(LineStyle, style);
    QFETCH(QString, line);
    QFETCH(QString, expected);

    const QuoteOptions options = exampleOptions(style, line);
    // QuoteLines gets lines already split, QuoteText does the splitting itself; both must arrive
    // at the same text.
    QCOMPARE(QuoteLines(exampleLines, options), expected);
    QCOMPARE(QuoteText(u"abc\r\n def"_s, options), expected);
}

void TestLineConversion::decoratedTable_data()
{
    QTest::addColumn<QuoteOptions>("options");
    QTest::addColumn<QString>("expected");

    // Index 0 is the colour of the mark and index 2 of TagB is bold for the quoted text. Nothing
    // is set for the rule line, which therefore shows the bare font element in the rows below.
    QuoteOptions base = exampleOptions(LineStyle::Plain, noneEntry());
    base.Decorate = true;
    base.Tags.TagData[0] = u"red"_s;
    base.Tags.TagB[2] = true;

    // The rows store copies of o, so it can be changed step by step without touching rows already
    // made. Where a row must not inherit earlier changes, o is set back to base first.
    QuoteOptions o = base;
    QTest::newRow("plain, no rule") << o
                                    << expand(u"<font color=\"red\">></font><b>abc</b>{CRLF}"
                                              u"<font color=\"red\">></font><b> def</b>{CRLF}"_s);
    o.Line = u"-"_s;
    QTest::newRow("plain, rule")
        << o
        << expand(u"<font>---</font>{CRLF}<font color=\"red\">></font><b>abc</b>{CRLF}"
                  u"<font color=\"red\">></font><b> def</b>{CRLF}<font>---</font>{CRLF}"_s);
    o.Tags.TagBR = true;
    // ChooseLineEnd turns the flag into "<br>", so this row expects no CR LF anywhere, not even
    // after the rule lines.
    o.LineEnd = ChooseLineEnd(o.Decorate, o.Tags);
    QTest::newRow("plain, rule, br") << o
                                     << u"<font>---</font><br><font color=\"red\">></font><b>abc</b><br>"
                                        u"<font color=\"red\">></font><b> def</b><br><font>---</font><br>"_s;
    o = base;
    o.Line = u"-"_s;
    o.Style = LineStyle::TabPacked;
    QTest::newRow("tab packed, rule")
        << o
        << expand(u"{TAB}<font>---</font>{CRLF}{TAB}<font color=\"red\">></font><b>abc</b>{CRLF}"
                  u"{TAB}<font color=\"red\">></font><b>def</b>{CRLF}{TAB}<font>---</font>{CRLF}"_s);
    o = base;
    o.LineEnd = u"<br>\r\n"_s;
    QTest::newRow("test display line end")
        << o
        << expand(
               u"<font color=\"red\">></font><b>abc</b><br>{CRLF}<font color=\"red\">></font><b> def</b><br>{CRLF}"_s);
    o = base;
    // Without a mark the red font element is dropped altogether instead of being left around
    // nothing.
    o.Mark = noneEntry();
    QTest::newRow("no mark writes no mark decoration") << o << expand(u"<b>abc</b>{CRLF}<b> def</b>{CRLF}"_s);
}

void TestLineConversion::decoratedTable()
{
    QFETCH(QuoteOptions, options);
    QFETCH(QString, expected);

    QCOMPARE(QuoteLines(exampleLines, options), expected);
    QCOMPARE(QuoteText(u"abc\r\n def"_s, options), expected);
    // The UTF-8 text uses LF and ends with one. The POSIX rules count that as two lines, just like
    // the CR LF text above, so the same expected string serves for both.
    QCOMPARE(quoteUtf8Text(u"abc\n def\n"_s.toUtf8(), options, PosixTextFileRules), expected.toUtf8());
}

void TestLineConversion::options_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QuoteOptions>("options");
    QTest::addColumn<QString>("expected");

    // Most rows below copy these options and change one thing. Decoration is not switched on here,
    // so tags appear only in rows that set Decorate.
    QuoteOptions plain;
    plain.Mark = u">"_s;
    plain.Line = noneEntry();

    QTest::newRow("empty line still quoted") << u"a\r\n\r\nb"_s << plain << u">a\r\n>\r\n>b\r\n"_s;
    QTest::newRow("trailing line break adds a quoted empty line") << u"a\r\n"_s << plain << u">a\r\n>\r\n"_s;
    // Under the default rules a lone LF is an ordinary character, so the whole text gets one mark
    // and one line end.
    QTest::newRow("LF-separated text is one line") << u"a\nb\nc"_s << plain << u">a\nb\nc\r\n"_s;

    QuoteOptions bare = plain;
    bare.Mark = noneEntry();
    QTest::newRow("no mark, no rule: lines joined by CR LF")
        << u"x\ry\r\nz"_s << bare << u"x\r\ny\r\nz\r\n"_s;

    // Widths below 1 count as 1, so a rule that is switched on is written at least once.
    for (const qint16 width : {qint16(1), qint16(0), qint16(-5)}) {
        QuoteOptions o = bare;
        o.Line = u"-="_s;
        o.LineWidth = width;
        QTest::addRow("rule width %d gives one copy", width) << u"t"_s << o << u"-=\r\nt\r\n-=\r\n"_s;
    }
    // LineWidth counts copies of the rule text, not characters: 3 copies of "-=" make a rule six
    // characters long.
    QuoteOptions multi = bare;
    multi.Line = u"-="_s;
    multi.LineWidth = 3;
    QTest::newRow("multi-character rule repeated whole") << u"t"_s << multi << u"-=-=-=\r\nt\r\n-=-=-=\r\n"_s;

    QuoteOptions packed = plain;
    packed.Style = LineStyle::Packed;
    // Packing removes any mix of U+0020 and U+3000 at the start of a line and stops at the first
    // other character, a tab included.
    QTest::newRow("packed trims mixed blanks") << u"\u3000 abc"_s << packed << u">abc\r\n"_s;
    QTest::newRow("packed keeps a leading tab") << u"\tabc"_s << packed << u">\tabc\r\n"_s;
    QTest::newRow("packed keeps inner and trailing blanks")
        << u" a b \u3000"_s << packed << u">a b \u3000\r\n"_s;
    QTest::newRow("packed blank-only line becomes empty") << u" \u3000 "_s << packed << u">\r\n"_s;

    // The number of full-width spaces is the width less one, but not below zero: 5 gives 4, 1
    // gives 0, and -3 gives 0 as well.
    const struct
    {
        qint16 width;
        int spaces;
    } spaceWidths[] = {{1, 0}, {0, 0}, {-3, 0}, {2, 1}, {3, 2}, {5, 4}};
    for (const auto &sw : spaceWidths) {
        QuoteOptions o = plain;
        o.Style = LineStyle::Space;
        o.SpaceWidth = sw.width;
        QTest::addRow("space width %d", sw.width)
            << u"a"_s << o << QString(sw.spaces, QChar(0x3000)) + u">a\r\n"_s;
    }
    QuoteOptions spaceIgnoredByTab = plain;
    spaceIgnoredByTab.Style = LineStyle::Tab;
    spaceIgnoredByTab.SpaceWidth = 9;
    QTest::newRow("tab ignores space width") << u"a"_s << spaceIgnoredByTab << u"\t>a\r\n"_s;

    // "a\r\n" is two lines by the default rules. The empty second one still gets the mark with its
    // tags and a text pair with nothing inside.
    QuoteOptions decoratedEmpty = plain;
    decoratedEmpty.Decorate = true;
    decoratedEmpty.Tags.TagB[0] = true;
    decoratedEmpty.Tags.TagI[2] = true;
    QTest::newRow("decorated mark repeated on empty lines")
        << u"a\r\n"_s << decoratedEmpty << u"<b>></b><i>a</i>\r\n<b>></b><i></i>\r\n"_s;

    // Both CR LF and the lone CR of the input are replaced by LineEnd, so no CR is left in the
    // output.
    QuoteOptions br = plain;
    br.Decorate = true;
    br.Line = u"_"_s;
    br.LineWidth = 2;
    br.Tags.TagBR = true;
    br.LineEnd = ChooseLineEnd(true, br.Tags);
    QTest::newRow("br mode holds no CR")
        << u"a\r\nb\rc"_s << br << u"<font>__</font><br>>a<br>>b<br>>c<br><font>__</font><br>"_s;

    QuoteOptions tagsIgnored = plain;
    tagsIgnored.Tags.TagData[0] = u"red"_s;
    tagsIgnored.Tags.TagB[2] = true;
    QTest::newRow("tags ignored without decoration") << u"a"_s << tagsIgnored << u">a\r\n"_s;

    QuoteOptions longMark = plain;
    longMark.Mark = u"》＞"_s;
    QTest::newRow("mark of several characters, no blank added") << u"abc"_s << longMark << u"》＞abc\r\n"_s;
}

void TestLineConversion::options()
{
    QFETCH(QString, text);
    QFETCH(QuoteOptions, options);
    QFETCH(QString, expected);

    QCOMPARE(QuoteText(text, options), expected);
    // Splitting first and then quoting is the longer route to the same result, so every row checks
    // both entry points.
    QCOMPARE(QuoteLines(SplitSourceText(text), options), expected);
}

namespace {

// Draws texts, options and rules from one seeded sequence. The same seed and the same order of
// calls give the same cases, so a failure can be repeated; an added or moved draw changes all the
// cases after it.
class RandomCase
{
public:
    explicit RandomCase(quint32 seed)
        : m_random(seed)
    {}

    QString text()
    {
        // Mostly the characters the conversion looks at, so that line ends and
        // leading blanks of every kind meet each other.
        static const char16_t alphabet[] = {u'\r', u'\n', u' ', u'\u3000', u'\t', u'a', u'>', u'あ', u'<'};
        // Gives 0 to 39 characters, so the empty text occurs too. The QString may be longer, since
        // a character outside the BMP takes two code units.
        const int length = bounded(40);
        QString s;
        for (int i = 0; i < length; ++i) {
            // About one character in twenty is a surrogate pair in UTF-16 and four bytes in UTF-8.
            // The pair is appended whole, so later conversions to UTF-8 lose nothing.
            if (bounded(20) == 0) {
                s += QChar::fromUcs4(0x1F600 + bounded(16)); // outside the BMP
            } else {
                s += QChar(alphabet[bounded(std::size(alphabet))]);
            }
        }
        return s;
    }

    // The list must not be empty. An entry given twice is twice as likely: the two empty strings
    // among five choices leave about two tag texts in five unset.
    QString piece(const QStringList &choices) { return choices.at(bounded(choices.size())); }

    QuoteOptions options()
    {
        QuoteOptions o;
        o.Mark = piece({noneEntry(), u">"_s, u">>"_s, u"＞"_s, u" | "_s});
        o.Line = piece({noneEntry(), u"_"_s, u"-="_s, u"＊"_s});
        // Widths run from -2 to 4, which takes in the values below 1 that are treated as 1.
        o.LineWidth = qint16(bounded(7) - 2);
        o.SpaceWidth = qint16(bounded(7) - 2);
        // A draw of 0 to 5 reaches all six styles only as long as their values run from 0 without
        // a gap.
        o.Style = static_cast<LineStyle>(bounded(6));
        o.Decorate = bounded(2);
        for (QString &data : o.Tags.TagData)
            data = piece({QString(), QString(), u"red"_s, u" "_s, u"a\"b"_s});
        // Pointers let the inner loop write into o itself; a list of the arrays would hold copies.
        // The list also needs all four to have one type.
        for (auto *flags : {&o.Tags.TagB, &o.Tags.TagI, &o.Tags.TagU, &o.Tags.TagS}) {
            for (bool &flag : *flags)
                flag = bounded(2);
        }
        o.Tags.TagBR = bounded(2);
        // Drawn apart from Decorate and TagBR, so line ends occur that ChooseLineEnd would not
        // pick for those settings.
        o.LineEnd = piece({u"\r\n"_s, u"\n"_s, u"<br>"_s, u"<br>\r\n"_s});
        return o;
    }

    // A braced list is evaluated from left to right, which keeps the order of the two draws fixed.
    LineBreakRules rules() { return LineBreakRules{bool(bounded(2)), bool(bounded(2))}; }

private:
    // The result lies between 0 and n - 1, as the upper bound is excluded.
    int bounded(qsizetype n) { return int(m_random.bounded(quint32(n))); }
    QRandomGenerator m_random;
};

} // namespace

void TestLineConversion::quoteTextEqualsQuoteLinesOnRandomInput()
{
    RandomCase random(20261222);
    for (int i = 0; i < 20000; ++i) {
        const QString text = random.text();
        const QuoteOptions options = random.options();
        const LineBreakRules rules = random.rules();
        // Splitting and then quoting the list serves as the reference for the direct conversion,
        // first with the default rules and then with the drawn ones.
        const QString expected = QuoteLines(SplitSourceText(text), options);
        if (QuoteText(text, options) != expected) {
            // Percent-encoding makes CR, LF and the different blanks readable in the message. The
            // options are not printed; the fixed seed brings them back.
            QFAIL(qPrintable(
                u"QuoteText differs for %1"_s.arg(QString::fromLatin1(text.toUtf8().toPercentEncoding()))));
        }
        if (QuoteText(text, options, rules) != QuoteLines(SplitSourceText(text, rules), options))
            QFAIL(qPrintable(u"QuoteText with rules differs for %1"_s.arg(
                QString::fromLatin1(text.toUtf8().toPercentEncoding()))));
    }
}

void TestLineConversion::utf8EqualsUtf16OnRandomInput()
{
    RandomCase random(7);
    for (int i = 0; i < 20000; ++i) {
        const QString text = random.text();
        const QuoteOptions options = random.options();
        const LineBreakRules rules = random.rules();
        // The UTF-16 result converted to UTF-8 is the reference here. It was itself held against
        // QuoteLines in the test before.
        if (quoteUtf8Text(text.toUtf8(), options, rules) != QuoteText(text, options, rules).toUtf8())
            QFAIL(qPrintable(u"UTF-8 result differs for %1"_s.arg(
                QString::fromLatin1(text.toUtf8().toPercentEncoding()))));
    }
}

void TestLineConversion::utf8PackedStylesTrimFullWidthSpaces()
{
    // U+3000 is E3 80 80; its neighbours E3 80 81 (、) and E3 81 80 must stay.
    QuoteOptions o;
    o.Mark = u">"_s;
    o.Line = noneEntry();
    o.Style = LineStyle::SpacePacked;
    o.SpaceWidth = 2;
    o.LineEnd = u"\n"_s;
    // The last line holds just the first two bytes of a full-width space. It must come out
    // unchanged, with nothing read past the end of the input. The first line mixes both kinds of
    // blank and shrinks to "x".
    const QByteArray input = "\xE3\x80\x80 \xE3\x80\x80x\n\xE3\x80\x81y\n\xE3\x81\x80z\n\xE3\x80";
    const QByteArray expected = "\xE3\x80\x80>x\n\xE3\x80\x80>\xE3\x80\x81y\n\xE3\x80\x80>\xE3\x81\x80z\n"
                                "\xE3\x80\x80>\xE3\x80\n";
    QCOMPARE(quoteUtf8Text(input, o, PosixTextFileRules), expected);
}

namespace {

// Joins what the sink receives and, if calls is given, stores how many times it was called. The
// sink returns true each time, which tells the conversion to go on.
QByteArray quoteThroughSink(QByteArrayView input, const QuoteOptions &options, int *calls = nullptr)
{
    QByteArray streamed;
    int pieces = 0;
    const bool ok = quoteUtf8Text(input, options, PosixTextFileRules, [&](QByteArrayView piece) {
        ++pieces;
        streamed += piece;
        return true;
    });
    // This text cannot equal a real result, which in the calling test starts with a rule line or
    // is empty of lines between two rules, so the comparison there fails with a readable message.
    if (!ok)
        return "sink reported failure";
    if (calls)
        *calls = pieces;
    return streamed;
}

} // namespace

void TestLineConversion::streamingEqualsWhole_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("mark");
    // A lower limit for the number of sink calls. It makes sure that long output really is handed
    // over in parts, while leaving the exact division open.
    QTest::addColumn<int>("minimumPieces");

    const QString mark = u">"_s;
    QTest::newRow("empty") << QByteArray() << mark << 0;
    QTest::newRow("short") << QByteArray("a\nb\n") << mark << 1;
    // By the POSIX rules this text has three lines, the middle one empty. The mark of 300 KiB is
    // therefore written three times, which comes to about 900 KiB.
    QTest::newRow("mark longer than the buffer") << QByteArray("a\n\nb") << QString(300 * 1024, u'm') << 3;
    QTest::newRow("mark of exactly 16 bytes") << QByteArray("a\nbc\n") << u"0123456789abcdef"_s << 1;
    QByteArray many;
    // Roughly 15 bytes to a line make about 1.5 MB of input, with a multi-byte character near the
    // end of each line so that parts may end close to one.
    for (int i = 0; i < 100000; ++i)
        many += "line " + QByteArray::number(i) + " \xE3\x81\x82\n";
    QTest::newRow("many lines fill the buffer several times") << many << mark << 3;
    QTest::newRow("one line longer than the buffer") << QByteArray(600 * 1024, 'x') << mark << 2;
    QTest::newRow("long line between short ones")
        << QByteArray("a\n") + QByteArray(300 * 1024, 'y') + QByteArray("\nb\n") << mark << 2;
}

void TestLineConversion::streamingEqualsWhole()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, mark);
    QFETCH(int, minimumPieces);

    QuoteOptions o;
    o.Mark = mark;
    // The rule puts output before the first line and after the last, so the streamed form is also
    // checked at both ends.
    o.Line = u"-"_s;
    o.LineWidth = 4;
    o.LineEnd = u"\n"_s;
    int pieces = 0;
    QCOMPARE(quoteThroughSink(input, o, &pieces), quoteUtf8Text(input, o, PosixTextFileRules));
    QVERIFY2(pieces >= minimumPieces, qPrintable(QString::number(pieces)));
}

namespace {

// The quotation of text cut just before each of the offsets in cuts (ascending; equal offsets
// make empty pieces), each piece quoted on its own and the results joined.
QByteArray quoteCutText(Utf8PieceQuoter &quoter, QByteArrayView text, const QList<qsizetype> &cuts)
{
    QByteArray joined;
    qsizetype from = 0;
    // The loop runs one step further than the list because n cuts make n + 1 pieces. "a\nb\nc" cut
    // at 2 and 4 gives "a\n", "b\n" and "c". Without cuts the single piece is the first and the
    // last at once. Descending offsets would make the length for sliced negative.
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : text.size();
        joined += quoter.quote(text.sliced(from, to - from), i == 0, i == cuts.size());
        from = to;
    }
    return joined;
}

// The same, each piece quoted as spans.
QByteArray quoteCutTextAsSpans(Utf8PieceQuoter &quoter, QByteArrayView text, const QList<qsizetype> &cuts)
{
    QByteArray joined;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : text.size();
        // Spans are views, and the quoter uses its buffers again, so each one is copied into
        // joined before the next piece is quoted.
        for (const QByteArrayView span :
             quoter.quoteAsSpans(text.sliced(from, to - from), i == 0, i == cuts.size()))
            joined += span;
        from = to;
    }
    return joined;
}

// The offsets just after every LF that ends a line by the rules.
QList<qsizetype> possibleCuts(QByteArrayView text, LineBreakRules rules)
{
    QList<qsizetype> cuts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone CR ends a line but gives no cut here. The LF of a CR LF counts under any rules,
        // and cutting after it never separates the pair. A cut may equal the text size, which
        // leaves an empty last piece.
        if (text[i] == '\n' && (rules.LoneLfEndsLine || (i > 0 && text[i - 1] == '\r')))
            cuts.append(i + 1);
    }
    return cuts;
}

} // namespace

void TestLineConversion::piecesEqualWholeOnRandomInput()
{
    RandomCase random(22);
    // A generator of its own, so that the number of cuts drawn for one text does not shift the
    // texts and options that follow.
    QRandomGenerator choices(2212);
    for (int i = 0; i < 20000; ++i) {
        QByteArray text = random.text().toUtf8();
        if (choices.bounded(8) == 0)
            text.prepend("\xEF\xBB\xBF"); // a byte-order mark is text like any other
        const QuoteOptions options = random.options();
        const LineBreakRules rules = random.rules();
        // Some of the possible cuts, some of them twice (an empty piece between).
        QList<qsizetype> cuts;
        for (const qsizetype cut : possibleCuts(text, rules)) {
            // Of the six values, 0 takes the cut twice, 1 and 2 take it once and the rest skip it,
            // so about half of the possible cuts are used.
            const quint32 pick = choices.bounded(6);
            if (pick < 3)
                cuts.append(cut);
            if (pick == 0)
                cuts.append(cut);
        }
        // A cut at 0 makes the first piece empty. All other cuts are at least 1, so the list stays
        // in ascending order.
        if (choices.bounded(10) == 0)
            cuts.prepend(0);
        // The text end is added again only if it is already a cut, that is, only if a line ends
        // there. This gives two empty pieces at the end.
        if (choices.bounded(10) == 0 && !cuts.isEmpty() && cuts.last() == text.size())
            cuts.append(text.size());
        Utf8PieceQuoter quoter(options, rules);
        // The same quoter gives both forms one after the other, as its buffers are used again.
        const QByteArray pieces =
            choices.bounded(2) ? quoteCutText(quoter, text, cuts) : quoteCutTextAsSpans(quoter, text, cuts);
        if (pieces != quoteUtf8Text(text, options, rules)) {
            QStringList at;
            for (const qsizetype cut : std::as_const(cuts))
                at.append(QString::number(cut));
            // The message names the cuts, then the two rules as 0 or 1, then the text, which is
            // enough to build a row for piecesEqualWhole_data.
            QFAIL(qPrintable(u"pieces cut at "_s + at.join(u',') + u" differ with rules "_s +
                             QString::number(rules.LoneLfEndsLine) +
                             QString::number(rules.FinalBreakEndsText) + u" for "_s +
                             QString::fromLatin1(text.toPercentEncoding())));
        }
    }
}

void TestLineConversion::piecesEqualWhole_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<qsizetype>>("cuts");

    QTest::newRow("no cut") << QByteArray("a\nb") << QList<qsizetype>{};
    QTest::newRow("empty text, one empty piece") << QByteArray() << QList<qsizetype>{};
    // A cut at 0 in an empty text gives two empty pieces, the first flagged as first and the
    // second as last.
    QTest::newRow("empty text, two empty pieces") << QByteArray() << QList<qsizetype>{0};
    // The cut is at the end of the text, so the last piece is empty. Whether the LF leaves an
    // empty line is thus settled only after the piece that held it, and the closing rule still has
    // to follow.
    QTest::newRow("final line end ends the first piece") << QByteArray("a\n") << QList<qsizetype>{2};
    QTest::newRow("final CR LF ends the first piece") << QByteArray("a\r\n") << QList<qsizetype>{3};
    QTest::newRow("without a final line end") << QByteArray("a\nb\nc") << QList<qsizetype>{2, 4};
    // The pieces are "", "a\n", "", "\n", "" and "b\n"; an empty piece must add nothing of its
    // own.
    QTest::newRow("empty pieces between") << QByteArray("a\n\nb\n") << QList<qsizetype>{0, 2, 2, 3, 3};
    QTest::newRow("empty lines at the cuts") << QByteArray("\n\n\n") << QList<qsizetype>{1, 2, 3};
    // The cut falls after the LF, so the second piece begins with a lone CR, which ends an empty
    // line at once.
    QTest::newRow("lone CR before the cut") << QByteArray("a\r\rb\n\rc") << QList<qsizetype>{5};
    QTest::newRow("CR LF and lone LF") << QByteArray("a\r\nb\nc\r\n") << QList<qsizetype>{3, 5};
    // The offset 6 is three bytes of byte-order mark and the three bytes of " a\n".
    QTest::newRow("byte-order mark in the first piece")
        << QByteArray("\xEF\xBB\xBF a\n  b\n") << QList<qsizetype>{6};
    // The second piece starts with blanks of both kinds. The third holds nothing but a full-width
    // space and its LF, and so becomes an empty line in the packed styles.
    QTest::newRow("blanks that packing removes after the cut")
        << QByteArray("x\n \xE3\x80\x80 y\n\xE3\x80\x80\n") << QList<qsizetype>{2, 9};
    QTest::newRow("long line in the middle")
        << QByteArray("a\n") + QByteArray(300 * 1024, 'y') + QByteArray("\nb")
        << QList<qsizetype>{2, 2 + 300 * 1024 + 1};
    // Lines from the length at which spans stop being copied on are written from the text
    // itself, with the short parts around them from the buffer.
    constexpr qsizetype longSpan = Utf8PieceQuoter::LongSpan;
    // One byte below the limit and exactly on it, the two lengths at which the way of writing a
    // line changes.
    const QByteArray justShort(longSpan - 1, 's');
    const QByteArray justLong(longSpan, 'L');
    // The blanks take four bytes. Once they are removed, longSpan + 3 bytes are left, so the line
    // is still a long one and starts inside the text.
    const QByteArray packedLong = QByteArray(" \xE3\x80\x80") + QByteArray(longSpan + 3, 'p');
    // justShort is longSpan - 1 bytes and its LF one more, so the cut at longSpan comes right
    // after that LF.
    QTest::newRow("lines around the long-span length")
        << justShort + '\n' + justLong + '\n' + justShort + "\n\n" + justLong << QList<qsizetype>{longSpan};
    QTest::newRow("long lines one after the other, the last one unended")
        << justLong + '\n' + justLong + "\r\n" + justLong << QList<qsizetype>{longSpan + 1};
    QTest::newRow("a long line whose blanks packing removes")
        << QByteArray("a\n") + packedLong + '\n' + packedLong << QList<qsizetype>{2};
}

void TestLineConversion::piecesEqualWhole()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<qsizetype>, cuts);

    // Every frame that differs: rules with decoration, packed styles, each way of ending lines.
    for (const bool decorate : {false, true}) {
        for (const LineStyle style : {LineStyle::Plain, LineStyle::TabPacked, LineStyle::SpacePacked}) {
            // Both sets end a line at a lone LF, and the cuts rely on that. By the default rules
            // "a\nb" would be one line and a cut at 2 would split it.
            for (const LineBreakRules rules : {PlatformTextRules, PosixTextFileRules}) {
                QuoteOptions o;
                o.Mark = u"＞"_s;
                o.Line = u"-"_s;
                o.LineWidth = 3;
                o.SpaceWidth = 2;
                o.Style = style;
                o.Decorate = decorate;
                o.Tags.TagData[int(TagColumn::QuoteMark)] = u"red"_s;
                o.Tags.TagB[int(TagColumn::RuleLine)] = true;
                o.LineEnd = u"<br>\n"_s;
                // One quoter goes through the text three times, as bytes, as spans and through the
                // sink. Each run begins with the first-piece flag, and nothing from the run before
                // may show in it.
                Utf8PieceQuoter quoter(o, rules);
                const QByteArray whole = quoteUtf8Text(text, o, rules);
                QCOMPARE(quoteCutText(quoter, text, cuts), whole);
                QCOMPARE(quoteCutTextAsSpans(quoter, text, cuts), whole);
                // In memory of the caller's too small for the quotation, which moves out of it.
                Utf8PieceQuoter small(o, rules);
                // 80 bytes is less than one long line or several short ones with their tags. The
                // array is declared after the quoter but used only while both are alive.
                char smallBuffer[80];
                small.setSpanBuffer(smallBuffer, sizeof smallBuffer);
                QCOMPARE(quoteCutTextAsSpans(small, text, cuts), whole);
                // The same through a sink, as a very long piece is written.
                QByteArray streamed;
                qsizetype from = 0;
                for (qsizetype i = 0; i <= cuts.size(); ++i) {
                    const qsizetype to = i < cuts.size() ? cuts[i] : text.size();
                    // The view is appended inside the callback, and returning true asks for the
                    // next part. As the sink form reports success per piece, every call is
                    // checked.
                    QVERIFY(quoter.quote(text.sliced(from, to - from), i == 0, i == cuts.size(),
                                         [&streamed](QByteArrayView part) {
                                             streamed += part;
                                             return true;
                                         }));
                    from = to;
                }
                QCOMPARE(streamed, whole);
            }
        }
    }
}

void TestLineConversion::spansPointIntoTheTextOrTheBuffer()
{
    QuoteOptions o;
    o.Mark = u"＞"_s;
    o.Line = u"-"_s;
    o.LineWidth = 4;
    o.LineEnd = u"\n"_s;
    // Three times the limit, so that these two lines are clearly long while every other line of
    // the text is clearly short.
    const QByteArray longLine(3 * Utf8PieceQuoter::LongSpan, 'x');
    const QByteArray text = "short\n" + longLine + "\nshort again\n" + longLine + '\n';
    std::vector<char> buffer(4096);
    Utf8PieceQuoter quoter(o, PosixTextFileRules);
    // The buffer is handed over before any quoting and belongs to the test, so its address range
    // is known and can be compared with each span.
    quoter.setSpanBuffer(buffer.data(), qsizetype(buffer.size()));
    const auto inside = [](QByteArrayView span, const char *begin, qsizetype size) {
        return span.data() >= begin && span.data() + span.size() <= begin + size;
    };
    QByteArray joined;
    qsizetype fromText = 0;
    // The whole text is one piece, first and last together, so the rule lines above and below are
    // among the spans.
    for (const QByteArrayView span : quoter.quoteAsSpans(text, true, true)) {
        if (inside(span, text.constData(), text.size()))
            fromText += span.size();
        else
            QVERIFY2(inside(span, buffer.data(), qsizetype(buffer.size())),
                     "a span outside the text and the buffer");
        joined += span;
    }
    QCOMPARE(joined, quoteUtf8Text(text, o, PosixTextFileRules));
    // Both long lines come from the text; nothing short does.
    QCOMPARE(fromText, 2 * longLine.size());
}

void TestLineConversion::streamingStopsWhenTheSinkFails()
{
    QuoteOptions o;
    o.Mark = u">"_s;
    o.Line = noneEntry();
    o.LineEnd = u"\n"_s;
    QByteArray input;
    // Two million bytes of input, far more than goes into two sink calls if the conversion is to
    // have something left to stop.
    for (int i = 0; i < 200000; ++i)
        input += "some text\n";
    int calls = 0;
    // The sink accepts the first call and refuses the second. A count of exactly 2 shows that it
    // is not called again after the refusal, and the false result that the refusal is reported.
    const bool ok = quoteUtf8Text(input, o, PosixTextFileRules, [&](QByteArrayView) { return ++calls < 2; });
    QVERIFY(!ok);
    QCOMPARE(calls, 2);
}

namespace {

// The conversion copies short pieces in whole 16-byte blocks and so keeps a little
// room behind the result; more than this is memory held for nothing, for as long as
// the result is kept (on the clipboard, for instance).
constexpr qsizetype SpareBytes = 64;

// The bytes s holds beyond bound code units.
template<typename String> qsizetype roomBeyond(const String &s, qsizetype bound)
{
    return (s.capacity() - bound) * qsizetype(sizeof(typename String::value_type));
}

template<typename String> QByteArray describeRoom(const char *what, const String &s, qsizetype bound)
{
    return QByteArray(what) + ": size " + QByteArray::number(s.size()) + ", capacity " +
           QByteArray::number(s.capacity()) + ", bound " + QByteArray::number(bound);
}

// A long mark with full-width characters, so that its size differs between UTF-16
// and UTF-8, and rule lines on both sides.
QuoteOptions spareRoomOptions(LineStyle style)
{
    QuoteOptions o;
    // The mark is 40 code units in UTF-16, which is 80 bytes, and 20 * 3 + 20 = 80 bytes in UTF-8.
    // Room for even one line too many therefore exceeds SpareBytes in both forms.
    o.Mark = QString(20, u'＞') + QString(20, u'>');
    o.Line = u"－"_s;
    o.LineWidth = 10;
    o.SpaceWidth = 3;
    o.Style = style;
    return o;
}

// Meant for the three unpacked styles. Plain falls under default, and so would a style that is
// already packed, which would lose its indent.
LineStyle packedForm(LineStyle style)
{
    switch (style) {
    case LineStyle::Tab:
        return LineStyle::TabPacked;
    case LineStyle::Space:
        return LineStyle::SpacePacked;
    default:
        return LineStyle::Packed;
    }
}

} // namespace

void TestLineConversion::resultHoldsLittleSpareRoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineBreakRules>("rules");

    // Each text begins its lines with a blank, so that the packed styles have something to remove
    // from it.
    const struct
    {
        const char *name;
        const char16_t *line;
    } kinds[] = {
        {"CR LF", u" abc\r\n"},
        {"lone LF", u" abc\n"},
        {"lone CR", u" abc\r"},
        {"mixed", u"\u3000あ\r\n \n\r\r\n\n\r😀\r"},
    };
    const struct
    {
        const char *name;
        LineBreakRules rules;
    } ruleSets[] = {
        {"default", LineBreakRules{}},
        {"platform", PlatformTextRules},
        {"posix", PosixTextFileRules},
        {"final break only", LineBreakRules{false, true}},
    };
    for (const auto &set : ruleSets) {
        for (const auto &kind : kinds) {
            // With 500 repetitions, a wrong estimate per line adds up to far more than the limit.
            // The second row ends in an unended line, as the final line end is treated differently
            // by the rules.
            const QString text = QString::fromUtf16(kind.line).repeated(500);
            QTest::addRow("%s, %s, final line end", kind.name, set.name) << text << set.rules;
            QTest::addRow("%s, %s, no final line end", kind.name, set.name) << text + u" end"_s << set.rules;
        }
        QTest::addRow("empty text, %s", set.name) << QString() << set.rules;
        QTest::addRow("one line, %s", set.name) << u"  one line"_s << set.rules;
        QTest::addRow("only a CR, %s", set.name) << u"\r"_s << set.rules;
        QTest::addRow("only an LF, %s", set.name) << u"\n"_s << set.rules;
        QTest::addRow("only a CR LF, %s", set.name) << u"\r\n"_s << set.rules;
        // Long enough that line ends are counted in several blocks, with a CR LF
        // split between two of them, and a block that holds nothing but CRs.
        QTest::addRow("CR LF across long blocks, %s", set.name)
            << u"x"_s + u"\r\n"_s.repeated(70000) << set.rules;
        QTest::addRow("a long run of CRs, %s", set.name) << QString(140000, u'\r') << set.rules;
    }
}

void TestLineConversion::resultHoldsLittleSpareRoom()
{
    QFETCH(QString, text);
    QFETCH(LineBreakRules, rules);
    const QByteArray utf8 = text.toUtf8();

    for (const LineStyle style : {LineStyle::Plain, LineStyle::Tab, LineStyle::Space}) {
        QuoteOptions o = spareRoomOptions(style);
        // The unpacked result is checked first, since its size is the bound for the packed one
        // below. For 500 lines of " abc", packing removes 500 blanks, and their room may stay.
        const QString whole = QuoteText(text, o, rules);
        QCOMPARE(whole, QuoteLines(SplitSourceText(text, rules), o));
        QVERIFY2(roomBeyond(whole, whole.size()) <= SpareBytes,
                 describeRoom("UTF-16", whole, whole.size()).constData());
        const QByteArray wholeUtf8 = quoteUtf8Text(utf8, o, rules);
        QCOMPARE(wholeUtf8, whole.toUtf8());
        QVERIFY2(roomBeyond(wholeUtf8, wholeUtf8.size()) <= SpareBytes,
                 describeRoom("UTF-8", wholeUtf8, wholeUtf8.size()).constData());

        // Packing only removes text, so the unpacked result bounds what it may hold.
        o.Style = packedForm(style);
        const QString packed = QuoteText(text, o, rules);
        QCOMPARE(packed, QuoteLines(SplitSourceText(text, rules), o));
        QVERIFY2(roomBeyond(packed, whole.size()) <= SpareBytes,
                 describeRoom("UTF-16 packed", packed, whole.size()).constData());
        const QByteArray packedUtf8 = quoteUtf8Text(utf8, o, rules);
        QCOMPARE(packedUtf8, packed.toUtf8());
        QVERIFY2(roomBeyond(packedUtf8, wholeUtf8.size()) <= SpareBytes,
                 describeRoom("UTF-8 packed", packedUtf8, wholeUtf8.size()).constData());
    }
}

void TestLineConversion::packingGivesBackLargeRemovals()
{
    // Megabytes of leading blanks that packing removes: the room they took is not kept.
    const QString line = QString(3'000'000, u' ') + QString(1'000'000, u'\u3000') + u"x"_s;
    const QString text = line + u"\r\n"_s + line;
    const QByteArray utf8 = text.toUtf8();
    for (const LineStyle style : {LineStyle::Packed, LineStyle::TabPacked, LineStyle::SpacePacked}) {
        const QuoteOptions o = spareRoomOptions(style);
        const QString packed = QuoteText(text, o, LineBreakRules{});
        QCOMPARE(packed, QuoteLines(SplitSourceText(text), o));
        // Measured against the packed result itself, unlike in resultHoldsLittleSpareRoom: after
        // so large a removal the unpacked size is no longer an acceptable bound.
        QVERIFY2(roomBeyond(packed, packed.size()) <= SpareBytes,
                 describeRoom("UTF-16", packed, packed.size()).constData());
        const QByteArray packedUtf8 = quoteUtf8Text(utf8, o, LineBreakRules{});
        QCOMPARE(packedUtf8, packed.toUtf8());
        QVERIFY2(roomBeyond(packedUtf8, packedUtf8.size()) <= SpareBytes,
                 describeRoom("UTF-8", packedUtf8, packedUtf8.size()).constData());
    }
}

void TestLineConversion::styleNames()
{
    // The names stand in the order of the styles in styleTable_data, so both the wording and the
    // order are fixed here.
    QCOMPARE(lineStyleNames(), (QStringList{u"普通"_s, u"前詰め"_s, u"タブ"_s, u"タブ／前詰め"_s, u"空白"_s,
                                            u"空白／前詰め"_s}));
    // This text is what the options hold for "no mark" or "no rule", so it is a value the
    // conversion recognises and not just a label.
    QCOMPARE(noneEntry(), u"（なし）"_s);
}

QTEST_GUILESS_MAIN(TestLineConversion)
#include "tst_lineconversion.moc"
