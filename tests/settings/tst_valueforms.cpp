/*
 * Checks the functions that turn settings values into text and back: 16-bit integers, floats, 0/1
 * flags and True/False booleans. Table-driven slots feed accepted and refused texts to the parsers
 * and compare the writers with exact strings, while the round-trip slots send values through
 * writer and parser together. The last pair of slots goes through a SettingsStore in a temporary
 * folder and shows when the caller's fallback replaces a stored text. The calls are written with
 * their namespace because the test slots carry the same names and would hide the functions inside
 * the class.
 */
#include "settings/settingsstore.h"
#include "settings/valueforms.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace pelko;
using namespace Qt::StringLiterals;

class TestValueForms : public QObject
{
    Q_OBJECT

private slots:
    void parseIntegerText_data();
    void parseIntegerText();
    void integerText_data();
    void integerText();
    void integerTextRoundTrip();
    void parseNumberText_data();
    void parseNumberText();
    void numberText_data();
    void numberText();
    void numberTextRoundTrip();
    void parseFlagText_data();
    void parseFlagText();
    void parseBooleanText_data();
    void parseBooleanText();
    void writtenFlagsAndBooleans();
    void readUnboundedInteger_data();
    void readUnboundedInteger();
};

namespace {

// The parsed type is qint16, so the smallest int lies far outside what a successful parse can give
// and cannot clash with a real expected value such as -32768.
constexpr int invalid = std::numeric_limits<int>::min();

// Compares the stored bytes, not the numbers: 0.0f and -0.0f are equal to == but differ here, and
// no rounding tolerance applies.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

void TestValueForms::parseIntegerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // invalid: does not convert

    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("count") << u"5"_s << 5;
    QTest::newRow("width") << u"40"_s << 40;
    QTest::newRow("minus one") << u"-1"_s << -1;
    QTest::newRow("largest") << u"32767"_s << 32767;
    QTest::newRow("smallest") << u"-32768"_s << -32768;
    // There is no negative zero among integers, so the sign is accepted and the result is plain 0.
    QTest::newRow("minus zero") << u"-0"_s << 0;
    QTest::newRow("plus sign") << u"+5"_s << 5;
    QTest::newRow("leading zeros") << u"0040"_s << 40;
    // The limit is on the value and not on the length: 27 characters that still mean 32767
    // convert.
    QTest::newRow("many leading zeros") << u"000000000000000000000032767"_s << 32767;
    QTest::newRow("blanks around") << u"  12 "_s << 12;
    QTest::newRow("tabs around") << u"\t-3\t"_s << -3;
    QTest::newRow("blanks and plus") << u" +7 "_s << 7;

    QTest::newRow("empty") << QString() << invalid;
    QTest::newRow("blanks only") << u"  "_s << invalid;
    QTest::newRow("sign only") << u"-"_s << invalid;
    QTest::newRow("plus only") << u"+"_s << invalid;
    QTest::newRow("one too large") << u"32768"_s << invalid;
    QTest::newRow("one too small") << u"-32769"_s << invalid;
    // 4294967301 is 2 to the 32nd plus 5, so a conversion that dropped the upper bits would
    // wrongly return 5. The row demands a refusal.
    QTest::newRow("beyond 32 bits") << u"4294967301"_s << invalid;
    QTest::newRow("very long") << u"9"_s.repeated(40) << invalid;
    QTest::newRow("decimal point") << u"5.0"_s << invalid;
    QTest::newRow("fraction") << u"5.4"_s << invalid;
    QTest::newRow("exponent") << u"1e1"_s << invalid;
    QTest::newRow("hexadecimal") << u"0x10"_s << invalid;
    QTest::newRow("basic hexadecimal") << u"&H10"_s << invalid;
    QTest::newRow("trailing letter") << u"5a"_s << invalid;
    QTest::newRow("blank inside") << u"5 5"_s << invalid;
    QTest::newRow("blank after sign") << u"- 5"_s << invalid;
    QTest::newRow("two signs") << u"+-5"_s << invalid;
    QTest::newRow("two minus signs") << u"--5"_s << invalid;
    QTest::newRow("sign after") << u"5-"_s << invalid;
    QTest::newRow("group separator") << u"1,000"_s << invalid;
    QTest::newRow("full-width digit") << u"５"_s << invalid;
    QTest::newRow("Arabic-Indic digit") << u"\u0665"_s << invalid;
    QTest::newRow("full-width space") << u"\u30005"_s << invalid;
    // Spaces and tabs around the number are tolerated, but a carriage return with line feed is
    // not, so a general whitespace trim would break this row.
    QTest::newRow("line end") << u"5\r\n"_s << invalid;
    QTest::newRow("boolean") << u"True"_s << invalid;
}

void TestValueForms::parseIntegerText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<qint16> value = pelko::parseIntegerText(text);
    if (expected == invalid) {
        // value_or keeps the message expression valid although the optional is expected to be
        // empty at this point.
        QVERIFY2(!value, qPrintable(u"converted to %1"_s.arg(value.value_or(0))));
    } else {
        // QVERIFY leaves the function on failure, so the dereference in the next check is reached
        // only with a value present.
        QVERIFY(value);
        QCOMPARE(int{*value}, expected);
    }
}

void TestValueForms::integerText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0 << u"0"_s;
    QTest::newRow("count") << 5 << u"5"_s;
    QTest::newRow("minus one") << -1 << u"-1"_s;
    QTest::newRow("largest") << 32767 << u"32767"_s;
    QTest::newRow("smallest") << -32768 << u"-32768"_s;
    // Writing and reading treat the range differently: the writer clamps 40000 to 32767, whereas
    // the parser refuses a text such as 32768.
    QTest::newRow("above the range") << 40000 << u"32767"_s;
    QTest::newRow("below the range") << -40000 << u"-32768"_s;
    QTest::newRow("int maximum") << std::numeric_limits<int>::max() << u"32767"_s;
    QTest::newRow("int minimum") << std::numeric_limits<int>::min() << u"-32768"_s;
}

void TestValueForms::integerText()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(pelko::integerText(value), expected);
}

void TestValueForms::integerTextRoundTrip()
{
    // The counter is an int on purpose of the bound: a qint16 is at most 32767, so the condition
    // would hold for every value and the loop could not end. All 65536 values are tried.
    for (int value = std::numeric_limits<qint16>::min(); value <= std::numeric_limits<qint16>::max();
         ++value) {
        const std::optional<qint16> back = pelko::parseIntegerText(pelko::integerText(value));
        if (!back || *back != value)
            QFAIL(qPrintable(u"%1 does not come back"_s.arg(value)));
    }
}

void TestValueForms::parseNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<float>("expected");

    QTest::newRow("whole") << u"1770"_s << true << 1770.0f;
    QTest::newRow("negative") << u"-45"_s << true << -45.0f;
    QTest::newRow("fraction") << u"12.5"_s << true << 12.5f;
    QTest::newRow("zero") << u"0"_s << true << 0.0f;
    QTest::newRow("with point zero") << u"1770.0"_s << true << 1770.0f;
    QTest::newRow("tenth") << u"0.1"_s << true << 0.1f;
    // These digits are the float 0.1f written with double precision. They must round to the same
    // float as the short text 0.1.
    QTest::newRow("long form of a tenth") << u"0.10000000149011612"_s << true << 0.1f;
    QTest::newRow("exponent") << u"1e+07"_s << true << 1e7f;
    QTest::newRow("capital exponent") << u"1.5E+07"_s << true << 1.5e7f;
    QTest::newRow("negative exponent") << u"25e-1"_s << true << 2.5f;
    QTest::newRow("leading point") << u".5"_s << true << 0.5f;
    QTest::newRow("trailing point") << u"5."_s << true << 5.0f;
    QTest::newRow("plus sign") << u"+2"_s << true << 2.0f;
    QTest::newRow("blanks around") << u" 3.25\t"_s << true << 3.25f;
    // The text lies slightly above the largest float but rounds to it, so it still converts; 1e40
    // further down is beyond rounding and is refused.
    QTest::newRow("largest float") << u"3.4028235e+38"_s << true << std::numeric_limits<float>::max();

    QTest::newRow("empty") << QString() << false << 0.0f;
    QTest::newRow("blanks only") << u" "_s << false << 0.0f;
    QTest::newRow("sign only") << u"-"_s << false << 0.0f;
    QTest::newRow("point only") << u"."_s << false << 0.0f;
    QTest::newRow("word") << u"abc"_s << false << 0.0f;
    QTest::newRow("decimal comma") << u"1,5"_s << false << 0.0f;
    QTest::newRow("group separator") << u"1,000"_s << false << 0.0f;
    QTest::newRow("infinity") << u"inf"_s << false << 0.0f;
    QTest::newRow("negative infinity") << u"-inf"_s << false << 0.0f;
    QTest::newRow("not a number") << u"nan"_s << false << 0.0f;
    QTest::newRow("hexadecimal") << u"0x10"_s << false << 0.0f;
    // A double can hold 1e40 but a float ends near 3.4e38, so a parser that goes through double
    // has to check the range before narrowing.
    QTest::newRow("beyond float") << u"1e40"_s << false << 0.0f;
    QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0f;
    QTest::newRow("exponent alone") << u"e5"_s << false << 0.0f;
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0f;
    QTest::newRow("blank inside") << u"1 770"_s << false << 0.0f;
    QTest::newRow("full-width digits") << u"１７７０"_s << false << 0.0f;
}

void TestValueForms::parseNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(float, expected);
    const std::optional<float> value = pelko::parseNumberText(text);
    // For refused texts the expected column is only a filler and is not compared. QCOMPARE also
    // allows floats a tiny relative difference; bit-exact results are checked in
    // numberTextRoundTrip.
    QCOMPARE(value.has_value(), converts);
    if (converts)
        QCOMPARE(*value, expected);
}

void TestValueForms::numberText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 1770.0f << u"1770"_s;
    QTest::newRow("negative") << -45.0f << u"-45"_s;
    QTest::newRow("fraction") << 12.5f << u"12.5"_s;
    QTest::newRow("zero") << 0.0f << u"0"_s;
    // The sign of a negative zero is dropped in writing, which is why the round trip has to treat
    // zero separately.
    QTest::newRow("minus zero") << -0.0f << u"0"_s;
    QTest::newRow("tenth") << 0.1f << u"0.1"_s;
    // Eight digits are needed here: 0.3333333 with seven would read back as a neighbouring float.
    QTest::newRow("third") << 1.0f / 3 << u"0.33333334"_s;
    QTest::newRow("large whole") << 16777216.0f << u"16777216"_s;
    // The exponent form appears where it is shorter: 1e+07 takes 5 characters against 8 for
    // 10000000, while 16777216 in the row above stays in plain digits.
    QTest::newRow("ten million") << 1e7f << u"1e+07"_s;
    // At 120 dpi a pixel is 1440 / 120 = 12 twips, so 1234 pixels give 14808, written without a
    // decimal point.
    QTest::newRow("twips at 120 dpi") << 1234.0f * 12 << u"14808"_s;
}

void TestValueForms::numberText()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(pelko::numberText(value), expected);
}

void TestValueForms::numberTextRoundTrip()
{
    // The ends of the float range come first: largest, most negative, smallest normal, smallest
    // denormal, and the step above 1. Whole numbers and random bit patterns follow.
    QList<float> values = {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::epsilon()};
    for (int i = -100000; i <= 100000; ++i)
        values.append(float(i));
    // The fixed seed gives the same sequence on each run, so a failing value turns up again.
    QRandomGenerator random(20240601);
    for (int i = 0; i < 100000; ++i) {
        quint32 bits = random.generate();
        float value;
        // Copying the bytes reinterprets the random bits as a float without breaking the aliasing
        // rules, and reaches tiny and huge exponents alike.
        std::memcpy(&value, &bits, sizeof value);
        // Patterns for infinity and NaN are left out because parseNumberText refuses their texts,
        // so they could not come back.
        if (std::isfinite(value))
            values.append(value);
    }
    for (const float value : values) {
        const QString text = pelko::numberText(value);
        const std::optional<float> back = pelko::parseNumberText(text);
        // The bits must match except for zero: -0.0f is written as 0 and returns as +0.0f, which
        // has another sign bit but is accepted.
        if (!back || !(sameBits(*back, value) || (value == 0 && *back == 0)))
            QFAIL(qPrintable(u"%1 (%2) does not come back"_s.arg(text).arg(double(value), 0, 'g', 17)));
        // Whole values below a million must not show a decimal point. A form such as 1e+05 has
        // none and would pass.
        if (value == std::floor(value) && std::fabs(value) < 1e6f && text.contains(u'.'))
            QFAIL(qPrintable(u"whole value written as %1"_s.arg(text)));
    }
}

void TestValueForms::parseFlagText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 0 off, 1 on, -1 does not convert

    QTest::newRow("unchecked") << u"0"_s << 0;
    QTest::newRow("checked") << u"1"_s << 1;
    // Whatever integer is not zero counts as on, so 2 and -1 both read as true.
    QTest::newRow("other number") << u"2"_s << 1;
    QTest::newRow("minus one") << u"-1"_s << 1;
    QTest::newRow("blanks") << u" 1 "_s << 1;
    QTest::newRow("minus zero") << u"-0"_s << 0;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("word") << u"on"_s << -1;
    QTest::newRow("boolean") << u"True"_s << -1;
    // The low 16 bits of 65536 are all zero, so a truncating conversion would report off. The text
    // must count as not convertible instead.
    QTest::newRow("out of range") << u"65536"_s << -1;
}

void TestValueForms::parseFlagText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> flag = pelko::parseFlagText(text);
    // Folds the optional into one int, so a single comparison tells off, on and no conversion
    // apart.
    QCOMPARE(flag ? int{*flag} : -1, expected);
}

void TestValueForms::parseBooleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 0 false, 1 true, -1 does not convert

    QTest::newRow("True") << u"True"_s << 1;
    QTest::newRow("False") << u"False"_s << 0;
    QTest::newRow("lower case") << u"true"_s << 1;
    QTest::newRow("upper case") << u"FALSE"_s << 0;
    QTest::newRow("mixed case") << u"fAlSe"_s << 0;
    QTest::newRow("blanks") << u" True\t"_s << 1;
    QTest::newRow("empty") << QString() << -1;
    // Flags and booleans are separate forms: 1 is a valid flag but no boolean, just as True is
    // refused by parseFlagText.
    QTest::newRow("number one") << u"1"_s << -1;
    QTest::newRow("number zero") << u"0"_s << -1;
    QTest::newRow("prefix") << u"Tru"_s << -1;
    QTest::newRow("longer") << u"Truest"_s << -1;
    QTest::newRow("yes") << u"yes"_s << -1;
    QTest::newRow("full-width") << u"Ｔｒｕｅ"_s << -1;
}

void TestValueForms::parseBooleanText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const std::optional<bool> value = pelko::parseBooleanText(text);
    QCOMPARE(value ? int{*value} : -1, expected);
}

// Fixes the exact written texts first, then reads both states back through the matching parser.
// Comparing with an optional also fails when the parser returns nothing.
void TestValueForms::writtenFlagsAndBooleans()
{
    QCOMPARE(pelko::flagText(true), u"1"_s);
    QCOMPARE(pelko::flagText(false), u"0"_s);
    QCOMPARE(pelko::booleanText(true), u"True"_s);
    QCOMPARE(pelko::booleanText(false), u"False"_s);
    for (const bool on : {false, true}) {
        QCOMPARE(pelko::parseFlagText(pelko::flagText(on)), std::optional<bool>(on));
        QCOMPARE(pelko::parseBooleanText(pelko::booleanText(on)), std::optional<bool>(on));
    }
}

void TestValueForms::readUnboundedInteger_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");

    // The store below holds these texts; the fallback is 40.
    QTest::newRow("stored number") << u"LineWidth"_s << 72;
    QTest::newRow("stored with blanks and plus") << u"SpaceWidth"_s << 3;
    QTest::newRow("stored negative") << u"Negative"_s << -5;
    QTest::newRow("stored zero") << u"Zero"_s << 0;
    QTest::newRow("missing") << u"Missing"_s << 40;
    QTest::newRow("empty text") << u"Empty"_s << 40;
    QTest::newRow("word") << u"Word"_s << 40;
    // 40000 does not fit 16 bits, and the result is the fallback 40 rather than the nearest limit
    // 32767. The same holds for a fraction: 7.5 is not rounded to 8.
    QTest::newRow("out of range") << u"Huge"_s << 40;
    QTest::newRow("fraction") << u"Fraction"_s << 40;
}

void TestValueForms::readUnboundedInteger()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    // Declared before the store, so the folder is removed only after the store has been destroyed.
    // Each data row starts with a new folder and file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    // The whole table is stored for each row, so a row differs from the others only in the key it
    // asks for.
    const QString system = u"System"_s;
    store.WriteSetting(system, u"LineWidth"_s, u"72"_s);
    store.WriteSetting(system, u"SpaceWidth"_s, u" +3 "_s);
    store.WriteSetting(system, u"Negative"_s, u"-5"_s);
    store.WriteSetting(system, u"Zero"_s, u"0"_s);
    store.WriteSetting(system, u"Empty"_s, QString());
    store.WriteSetting(system, u"Word"_s, u"forty"_s);
    store.WriteSetting(system, u"Huge"_s, u"40000"_s);
    store.WriteSetting(system, u"Fraction"_s, u"7.5"_s);

    QCOMPARE(int{pelko::readUnboundedInteger(store, system, key, 40)}, expected);
    // The section must match as well.
    QCOMPARE(int{pelko::readUnboundedInteger(store, u"Window"_s, key, 40)}, 40);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestValueForms)
#include "tst_valueforms.moc"
