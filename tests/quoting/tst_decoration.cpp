/*
 * Tests how per-column tag settings become an opening and a closing string, and which line end
 * goes with them. The data tables start from default settings and pass them through helpers that
 * return a changed copy, so every row states just what differs from the default. The test bodies
 * compare both halves of the pair with literal text. One further test writes to the setting arrays
 * by plain index, which pins the layout that the helpers calculate.
 */
#include "quoting/decoration.h"

#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(pelko::TagColumn)
Q_DECLARE_METATYPE(pelko::TagSettings)

class TestDecoration : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first and then its partner once per row, so the two
    // names must stay in step.
    void buildTagPair_data();
    void buildTagPair();
    void columnsAreIndependent();
    void chooseLineEnd_data();
    void chooseLineEnd();
};

namespace {

// TagData is one flat array with three columns to a row. Face for RuleLine is 3 * 1 + 1 = 4, the
// index columnsAreIndependent writes directly. The settings come in by value, so the caller's
// object stays as it was.
TagSettings withText(TagSettings tags, int row, TagColumn column, const QString &text)
{
    tags.TagData[3 * row + static_cast<int>(column)] = text;
    return tags;
}

// Sets all four flags of the column, so a false here also clears an earlier true. The texts in
// TagData are kept.
TagSettings withStyles(TagSettings tags, TagColumn column, bool b, bool i, bool u, bool s)
{
    const auto c = static_cast<std::size_t>(column);
    tags.TagB[c] = b;
    tags.TagI[c] = i;
    tags.TagU[c] = u;
    tags.TagS[c] = s;
    return tags;
}

enum Row { Color = 0, Face = 1, Size = 2, Extra = 3 };

} // namespace

void TestDecoration::buildTagPair_data()
{
    QTest::addColumn<TagSettings>("tags");
    QTest::addColumn<TagColumn>("column");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");

    // With nothing set, the mark and the text get two empty strings, while a rule line still gets
    // a bare font element.
    const TagSettings none;
    QTest::newRow("mark, nothing") << none << TagColumn::QuoteMark << QString() << QString();
    QTest::newRow("text, nothing") << none << TagColumn::QuotedText << QString() << QString();
    QTest::newRow("rule, nothing") << none << TagColumn::RuleLine << u"<font>"_s << u"</font>"_s;
    QTest::newRow("text, bold") << withStyles(none, TagColumn::QuotedText, true, false, false, false)
                                << TagColumn::QuotedText << u"<b>"_s << u"</b>"_s;
    QTest::newRow("mark, bold only has no font")
        << withStyles(none, TagColumn::QuoteMark, true, false, false, false) << TagColumn::QuoteMark
        << u"<b>"_s << u"</b>"_s;
    QTest::newRow("mark, color red") << withText(none, Color, TagColumn::QuoteMark, u"red"_s)
                                     << TagColumn::QuoteMark << u"<font color=\"red\">"_s << u"</font>"_s;

    // Style tags stand outside the font tag, from the outside in as s, u, i, b, and the closing
    // string mirrors them.
    TagSettings text = withText(none, Color, TagColumn::QuotedText, u"#FF0000"_s);
    text = withText(text, Size, TagColumn::QuotedText, u"2"_s);
    text = withStyles(text, TagColumn::QuotedText, true, false, false, true);
    QTest::newRow("text, color size b s")
        << text << TagColumn::QuotedText << u"<s><b><font color=\"#FF0000\" size=\"2\">"_s
        << u"</font></b></s>"_s;

    TagSettings rule = withText(none, Face, TagColumn::RuleLine, u"MS UI Gothic"_s);
    rule = withText(rule, Extra, TagColumn::RuleLine, u"class=q"_s);
    rule = withStyles(rule, TagColumn::RuleLine, true, true, true, true);
    QTest::newRow("rule, face extra all styles")
        << rule << TagColumn::RuleLine << u"<s><u><i><b><font face=\"MS UI Gothic\" class=q>"_s
        << u"</font></b></i></u></s>"_s;

    // Set here from Extra back to Color, yet written as color, face, size, extra: the row number
    // decides the order, not the order of setting.
    QTest::newRow("all four attributes in order")
        << withText(withText(withText(withText(none, Extra, TagColumn::QuoteMark, u"x=1"_s), Size,
                                      TagColumn::QuoteMark, u"3"_s),
                             Face, TagColumn::QuoteMark, u"IPAGothic"_s),
                    Color, TagColumn::QuoteMark, u"blue"_s)
        << TagColumn::QuoteMark << u"<font color=\"blue\" face=\"IPAGothic\" size=\"3\" x=1>"_s
        << u"</font>"_s;
    QTest::newRow("italic and underline") << withStyles(none, TagColumn::QuotedText, false, true, true, false)
                                          << TagColumn::QuotedText << u"<u><i>"_s << u"</i></u>"_s;
    // Only an empty string leaves an attribute out; a single blank counts as a value.
    QTest::newRow("one blank is present") << withText(none, Color, TagColumn::QuotedText, u" "_s)
                                          << TagColumn::QuotedText << u"<font color=\" \">"_s << u"</font>"_s;
    // Extra is written without a name or quotes after one separating blank, so its own two blanks
    // make three after "font".
    QTest::newRow("extra keeps its own blanks")
        << withText(none, Extra, TagColumn::QuotedText, u"  style=x"_s) << TagColumn::QuotedText
        << u"<font   style=x>"_s << u"</font>"_s;
    QTest::newRow("quote and > inserted unchanged")
        << withText(none, Face, TagColumn::QuoteMark, u"a\">b"_s) << TagColumn::QuoteMark
        << u"<font face=\"a\">b\">"_s << u"</font>"_s;
}

void TestDecoration::buildTagPair()
{
    QFETCH(TagSettings, tags);
    QFETCH(TagColumn, column);
    QFETCH(QString, open);
    QFETCH(QString, close);

    const TagPair pair = BuildTagPair(tags, column);
    QCOMPARE(pair.Open, open);
    QCOMPARE(pair.Close, close);
}

void TestDecoration::columnsAreIndependent()
{
    // Settings of one column never leak into another.
    TagSettings tags;
    // Each of the three settings belongs to another column, so one read from a wrong index would
    // show up in a neighbour's opening tag.
    tags.TagData[0] = u"red"_s;  // mark colour
    tags.TagData[4] = u"Face"_s; // rule face
    tags.TagB[2] = true;         // text bold
    QCOMPARE(BuildTagPair(tags, TagColumn::QuoteMark).Open, u"<font color=\"red\">"_s);
    QCOMPARE(BuildTagPair(tags, TagColumn::RuleLine).Open, u"<font face=\"Face\">"_s);
    QCOMPARE(BuildTagPair(tags, TagColumn::QuotedText).Open, u"<b>"_s);
}

void TestDecoration::chooseLineEnd_data()
{
    QTest::addColumn<bool>("decorate");
    QTest::addColumn<bool>("br");
    QTest::addColumn<QString>("lineEnd");

    QTest::newRow("plain") << false << false << u"\r\n"_s;
    QTest::newRow("br without decoration has no effect") << false << true << u"\r\n"_s;
    QTest::newRow("decorated") << true << false << u"\r\n"_s;
    QTest::newRow("decorated with br") << true << true << u"<br>"_s;
}

void TestDecoration::chooseLineEnd()
{
    QFETCH(bool, decorate);
    QFETCH(bool, br);
    QFETCH(QString, lineEnd);

    TagSettings tags;
    tags.TagBR = br;
    QCOMPARE(ChooseLineEnd(decorate, tags), lineEnd);
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below it.
QTEST_GUILESS_MAIN(TestDecoration)
#include "tst_decoration.moc"
