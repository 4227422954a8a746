/*
 * Checks the conversion between HTML colour text and packed colour numbers, HTMLtoVB and VBtoHTML,
 * along with the keyword table NamedColorTable. Two tests hold the table against Qt's own colour
 * keywords, so that a wrong row is caught by a second source. Data-driven tests then pin single
 * results, keeping apart text that yields black and text that yields no value at all. The last
 * tests chain both functions and compare what comes back.
 */
#include "colors/colorconversion.h"

#include <QColor>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace QTest {
// Failures show the colour in hex, or that the conversion failed.
template<> char *toString(const std::optional<ColorValue> &value)
{
    if (!value)
        return qstrdup("conversion error");
    // Qt Test frees the returned string with delete[], hence qstrdup. The hex shows the packed
    // number, not HTML order: pure red prints as 0x0000ff.
    return qstrdup(QByteArray("0x" + QByteArray::number(*value, 16).rightJustified(6, '0')).constData());
}
} // namespace QTest

// Qt Test runs the private slots in order of declaration and feeds each test from the slot of the
// same name ending in _data. Because Q_OBJECT stands in a .cpp file, the .moc file has to be
// included at the end.
class TestColorConversion : public QObject
{
    Q_OBJECT

private slots:
    void tableRowsMatchQtColors();
    void tableIsTheKeywordListWithoutSevenGreys();
    void htmlToVb_data();
    void htmlToVb();
    void htmlToVbFails_data();
    void htmlToVbFails();
    void vbToHtml_data();
    void vbToHtml();
    void roundTrip_data();
    void roundTrip();
    void everyByteSurvivesTheWayBack();
};

namespace {

// Red goes into the lowest byte, the reverse of the order in "#RRGGBB": rgb(0xFF, 0x80, 0x00) is
// 0x0080FF. Arguments must stay within 0 to 255, since nothing is masked and a larger one would
// spill into the next colour.
constexpr ColorValue rgb(quint32 red, quint32 green, quint32 blue)
{
    return red | green << 8 | blue << 16;
}

// QColor is an independent reading of the same keywords and of "#RRGGBB".
ColorValue fromQColor(const QColor &color)
{
    return rgb(static_cast<quint32>(color.red()), static_cast<quint32>(color.green()),
               static_cast<quint32>(color.blue()));
}

// Spellings the table leaves out on purpose. Six end in "grey", but for the light one it is
// "lightgray" that is missing, as the table has "lightgrey".
const QStringList excludedKeywords = {u"darkgrey"_s,  u"darkslategrey"_s,  u"dimgrey"_s,  u"grey"_s,
                                      u"lightgray"_s, u"lightslategrey"_s, u"slategrey"_s};

} // namespace

void TestColorConversion::tableRowsMatchQtColors()
{
    static const QRegularExpression keywordForm(u"^[a-z]+$"_s);
    static const QRegularExpression valueForm(u"^[0-9A-F]{6}$"_s);

    for (const NamedColor &row : NamedColorTable) {
        const QString name = QLatin1StringView(row.Name).toString();
        const QString value = QLatin1StringView(row.Value).toString();
        QVERIFY2(keywordForm.match(name).hasMatch(), qPrintable(name));
        // Upper case matters here, because the comparison below raises Qt's digits to upper case
        // before matching them with the row.
        QVERIFY2(valueForm.match(value).hasMatch(), qPrintable(name + u' ' + value));

        const QColor qt = QColor::fromString(name);
        QVERIFY2(qt.isValid(), qPrintable(name + u" is no colour keyword"_s));
        // Qt gives "#000080" for navy; dropping the "#" leaves the form stored in the table.
        QCOMPARE(value, qt.name(QColor::HexRgb).sliced(1).toUpper());

        // The row reached through its keyword, in any case, and through its digits.
        QCOMPARE(HTMLtoVB(name), std::optional(fromQColor(qt)));
        QCOMPARE(HTMLtoVB(name.toUpper()), std::optional(fromQColor(qt)));
        QCOMPARE(HTMLtoVB(u'#' + value), std::optional(fromQColor(qt)));
    }
}

void TestColorConversion::tableIsTheKeywordListWithoutSevenGreys()
{
    QCOMPARE(NamedColorTable.size(), std::size_t(140));

    QSet<QString> names;
    for (const NamedColor &row : NamedColorTable) {
        const QString name = QLatin1StringView(row.Name).toString();
        // Checked before the insert, as a set would swallow the repeated name and only the total
        // further down would be off, without saying which name it was.
        QVERIFY2(!names.contains(name), qPrintable(u"duplicate "_s + name));
        names.insert(name);
    }
    for (const QString &excluded : excludedKeywords)
        QVERIFY2(!names.contains(excluded), qPrintable(excluded));

    // Qt knows the 147 keywords plus "transparent", which is no colour of the keyword list.
    QSet<QString> qtNames;
    for (const QString &name : QColor::colorNames())
        qtNames.insert(name);
    qtNames.remove(u"transparent"_s);

    QSet<QString> expected = names;
    for (const QString &excluded : excludedKeywords)
        expected.insert(excluded);
    // 140 table names and 7 excluded ones make 147 only if the two groups do not overlap.
    QCOMPARE(expected.size(), 147);
    QCOMPARE(expected, qtNames);
}

void TestColorConversion::htmlToVb_data()
{
    QTest::addColumn<QString>("text");
    // The type given here must be the one streamed into each row and named in QFETCH, or Qt Test
    // aborts the run.
    QTest::addColumn<ColorValue>("value");

    QTest::newRow("#FF8000") << u"#FF8000"_s << rgb(0xFF, 0x80, 0x00);
    QTest::newRow("#ff8000") << u"#ff8000"_s << rgb(0xFF, 0x80, 0x00);
    QTest::newRow("#Ff8000") << u"#Ff8000"_s << rgb(0xFF, 0x80, 0x00);
    QTest::newRow("#000000") << u"#000000"_s << rgb(0, 0, 0);
    QTest::newRow("#FFFFFF") << u"#FFFFFF"_s << rgb(0xFF, 0xFF, 0xFF);
    // Three different bytes with leading zeros reveal swapped colours as well as lost digits.
    QTest::newRow("#0a0B0c") << u"#0a0B0c"_s << rgb(0x0A, 0x0B, 0x0C);

    QTest::newRow("Navy") << u"Navy"_s << rgb(0, 0, 0x80);
    QTest::newRow("NAVY") << u"NAVY"_s << rgb(0, 0, 0x80);
    QTest::newRow("navy") << u"navy"_s << rgb(0, 0, 0x80);
    QTest::newRow("LightGoldenrodYellow") << u"LightGoldenrodYellow"_s << rgb(0xFA, 0xFA, 0xD2);

    QTest::newRow("lightgrey") << u"lightgrey"_s << rgb(0xD3, 0xD3, 0xD3);
    QTest::newRow("gray") << u"gray"_s << rgb(0x80, 0x80, 0x80);
    QTest::newRow("darkgray") << u"darkgray"_s << rgb(0xA9, 0xA9, 0xA9);
    QTest::newRow("dimgray") << u"dimgray"_s << rgb(0x69, 0x69, 0x69);
    QTest::newRow("slategray") << u"slategray"_s << rgb(0x70, 0x80, 0x90);
    QTest::newRow("lightslategray") << u"lightslategray"_s << rgb(0x77, 0x88, 0x99);
    QTest::newRow("darkslategray") << u"darkslategray"_s << rgb(0x2F, 0x4F, 0x4F);
    // A left-out spelling counts as an unknown word: the result is black, not an error.
    for (const QString &excluded : excludedKeywords)
        QTest::newRow(qPrintable(excluded)) << excluded << rgb(0, 0, 0);

    QTest::newRow("aqua") << u"aqua"_s << rgb(0x00, 0xFF, 0xFF);
    QTest::newRow("cyan") << u"cyan"_s << rgb(0x00, 0xFF, 0xFF);
    QTest::newRow("fuchsia") << u"fuchsia"_s << rgb(0xFF, 0x00, 0xFF);
    QTest::newRow("magenta") << u"magenta"_s << rgb(0xFF, 0x00, 0xFF);

    // Black, without failing.
    QTest::newRow("digits without #") << u"ff8000"_s << rgb(0, 0, 0);
    // Blanks are not trimmed, so these are unknown words too.
    QTest::newRow("leading blank") << u" red"_s << rgb(0, 0, 0);
    QTest::newRow("trailing blank") << u"red "_s << rgb(0, 0, 0);
    QTest::newRow("trailing tab") << u"red\t"_s << rgb(0, 0, 0);
    QTest::newRow("no keyword") << u"reddish"_s << rgb(0, 0, 0);
    QTest::newRow("empty") << QString() << rgb(0, 0, 0);
    QTest::newRow("transparent") << u"transparent"_s << rgb(0, 0, 0);
    QTest::newRow("rgb()") << u"rgb(255,0,0)"_s << rgb(0, 0, 0);
    QTest::newRow("full-width #") << u"\uFF03ff8000"_s << rgb(0, 0, 0);
    QTest::newRow("full-width keyword") << u"\uFF4E\uFF41\uFF56\uFF59"_s << rgb(0, 0, 0);
    // Only A-Z are lower-cased: the Kelvin sign would become "k" under Unicode rules.
    QTest::newRow("Kelvin sign") << u"\u212Ahaki"_s << rgb(0, 0, 0);
    QTest::newRow("dotted capital I") << u"\u0130ndigo"_s << rgb(0, 0, 0);

    // Pieces: the first two, the third and fourth, the last two.
    QTest::newRow("#abc") << u"#abc"_s << rgb(0xAB, 0x0C, 0xBC);
    // With three digits the pieces overlap: "AB", then the lone "C" read as 0x0C, then "BC".
    QTest::newRow("#ABC") << u"#ABC"_s << rgb(0xAB, 0x0C, 0xBC);
    QTest::newRow("#1234") << u"#1234"_s << rgb(0x12, 0x34, 0x34);
    // The 4 is read twice, in "34" and again in "45".
    QTest::newRow("#12345") << u"#12345"_s << rgb(0x12, 0x34, 0x45);
    QTest::newRow("#1234567") << u"#1234567"_s << rgb(0x12, 0x34, 0x67);
    QTest::newRow("#12345678") << u"#12345678"_s << rgb(0x12, 0x34, 0x78);
    // Characters between the fourth and the last two are never looked at, so even non-digits there
    // do not cause a failure.
    QTest::newRow("middle of a long text unread") << u"#1234 zz!78"_s << rgb(0x12, 0x34, 0x78);
}

void TestColorConversion::htmlToVb()
{
    QFETCH(QString, text);
    QFETCH(ColorValue, value);

    QCOMPARE(HTMLtoVB(text), std::optional<ColorValue>(value));
}

void TestColorConversion::htmlToVbFails_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("#") << u"#"_s;
    // Fewer than three digits leave the middle piece empty, which is an error rather than zero.
    QTest::newRow("#1") << u"#1"_s;
    QTest::newRow("#12") << u"#12"_s;
    // The next three rows spoil one piece each, so every piece has to be validated.
    QTest::newRow("#zz0000") << u"#zz0000"_s;
    QTest::newRow("#00zz00") << u"#00zz00"_s;
    QTest::newRow("#0000zz") << u"#0000zz"_s;
    QTest::newRow("##ff0000") << u"##ff0000"_s;
    // Signs, blanks and "0x", which general number parsers often accept, are no hex digits here.
    QTest::newRow("#-10000") << u"#-10000"_s;
    QTest::newRow("#+f") << u"#+f"_s;
    QTest::newRow("# 10000") << u"# 10000"_s;
    QTest::newRow("#f 0000") << u"#f 0000"_s;
    QTest::newRow("#ff00 0") << u"#ff00 0"_s;
    QTest::newRow("#ff000 ") << u"#ff000 "_s;
    QTest::newRow("# ") << u"# "_s;
    QTest::newRow("0x prefix") << u"#0x0000"_s;
    QTest::newRow("full-width digits") << u"#\uFF26\uFF26\uFF10\uFF10\uFF10\uFF10"_s;
    QTest::newRow("Arabic-Indic digits") << u"#\u0661\u06610000"_s;
    QTest::newRow("superscript two") << u"#\u00B2\u00B20000"_s;
}

void TestColorConversion::htmlToVbFails()
{
    QFETCH(QString, text);

    // An empty optional differs from one holding 0, so black returned for these texts would fail
    // the test.
    QCOMPARE(HTMLtoVB(text), std::optional<ColorValue>());
}

void TestColorConversion::vbToHtml_data()
{
    QTest::addColumn<ColorValue>("value");
    QTest::addColumn<QString>("html");

    QTest::newRow("zero") << ColorValue(0) << u"#000000"_s;
    QTest::newRow("FF 80 00") << rgb(0xFF, 0x80, 0x00) << u"#FF8000"_s;
    QTest::newRow("01 02 03") << rgb(0x01, 0x02, 0x03) << u"#010203"_s;
    QTest::newRow("letters upper case") << rgb(0xAB, 0xCD, 0xEF) << u"#ABCDEF"_s;
    QTest::newRow("white") << rgb(0xFF, 0xFF, 0xFF) << u"#FFFFFF"_s;
    QTest::newRow("bits 24-31 ignored") << (rgb(0xFF, 0x80, 0x00) | 0xFF000000u) << u"#FF8000"_s;
    // Only the low three bytes count: 0x14 is the lowest and becomes red, while the top bit is
    // dropped.
    QTest::newRow("system colour 20") << ColorValue(0x80000014) << u"#140000"_s;
    QTest::newRow("all ones") << ColorValue(0xFFFFFFFF) << u"#FFFFFF"_s;
}

void TestColorConversion::vbToHtml()
{
    QFETCH(ColorValue, value);
    QFETCH(QString, html);

    QCOMPARE(VBtoHTML(value), html);
}

void TestColorConversion::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");

    QTest::newRow("#a0b1c2") << u"#a0b1c2"_s << u"#A0B1C2"_s;
    QTest::newRow("navy") << u"navy"_s << u"#000080"_s;
    QTest::newRow("LightGrey") << u"LightGrey"_s << u"#D3D3D3"_s;
    QTest::newRow("#abc") << u"#abc"_s << u"#AB0CBC"_s;
    // The way back yields the colour that was understood, here black, not the text that was given.
    QTest::newRow("grey") << u"grey"_s << u"#000000"_s;
}

void TestColorConversion::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, html);

    const std::optional<ColorValue> value = HTMLtoVB(text);
    // Leaves the test on failure, so the dereference below never meets an empty optional.
    QVERIFY(value.has_value());
    QCOMPARE(VBtoHTML(*value), html);
}

void TestColorConversion::everyByteSurvivesTheWayBack()
{
    // Every byte value in every position, written and read back, and read by QColor too.
    for (quint32 b = 0; b < 256; ++b) {
        // As b runs through 0 to 255, so does each of the three colours, in a different order.
        // They are never equal to one another, so swapped bytes cannot go unnoticed: b = 0 gives
        // 0x00, 0xFF, 0x5A.
        const ColorValue value = rgb(b, 255 - b, b ^ 0x5A);
        const QString html = VBtoHTML(value);
        QCOMPARE(html.size(), 7);
        QCOMPARE(html, html.toUpper());
        // Reading by QColor catches a mistake that both functions share, such as the same wrong
        // byte order, which would cancel out in the round trip.
        QCOMPARE(fromQColor(QColor::fromString(html)), value);
        QCOMPARE(HTMLtoVB(html), std::optional(value));
        QCOMPARE(HTMLtoVB(html.toLower()), std::optional(value));
    }
}

QTEST_GUILESS_MAIN(TestColorConversion)

#include "tst_colorconversion.moc"
