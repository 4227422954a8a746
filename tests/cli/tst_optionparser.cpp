// The option parser both programs share: GNU getopt_long's rules and messages, on a small table
// with every kind of option; the locale that picks the help's language; terminal widths.

#include "commandline/helplanguage.h"
#include "commandline/optionparser.h"

#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// These ids are the test's own. parseOptions() hands them back unchanged, and described() prints
// them as numbers, so Mark appears as 1 and QtReverse as 8.
enum { Mark = 1, Rule, RuleWidth, Html, Help, Version, QtPlatform, QtReverse };

// Each row holds the id, the long name, the short letter (a null QChar for none), whether a value
// is taken, and whether the one-dash spelling is accepted. "rule" is the beginning of
// "rule-width", which gives an exact name, a unique prefix (--rule-w) and an ambiguous one (--ru).
// Another long name starting with "ru" or "ht" would change what the rows below expect.
const QList<OptionDefinition> Definitions{
    {Mark, u"mark"_s, u'm', true, false},
    {Rule, u"rule"_s, QChar(), true, false},
    {RuleWidth, u"rule-width"_s, QChar(), true, false},
    {Html, u"html"_s, u'H', false, false},
    {Help, u"help"_s, u'h', false, false},
    {Version, u"version"_s, u'V', false, false},
    {QtPlatform, u"platform"_s, QChar(), true, true},
    {QtReverse, u"reverse"_s, QChar(), false, true},
};

// "id=value" for each option, in order.
QStringList described(const ParsedOptions &parsed)
{
    QStringList result;
    for (const ParsedOption &option : parsed.options)
        result.append(u"%1:%2=%3"_s.arg(option.id).arg(option.spelling, option.value));
    return result;
}

// Builds an expected entry in the form described() produces, so whole parses compare as string
// lists: Mark with "#" gives "1:--mark=#". A switch and an option with an empty value both end in
// a bare "=". The id goes in first and the two strings together, so a "%" sequence in a value is
// not replaced again.
QString option(int id, const QString &spelling, const QString &value = {})
{
    return u"%1:%2=%3"_s.arg(id).arg(spelling, value);
}

} // namespace

// addColumn() and QFETCH find the column's type through Qt's meta types. The macro has to stand at
// global scope, with the qualified name.
Q_DECLARE_METATYPE(pelko::HelpLanguage)

class TestOptionParser : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the slot named like it with _data; usageErrorText()
    // has no table and runs once.
    void parses_data();
    void parses();
    void mistakes_data();
    void mistakes();
    void usageErrorText();
    void helpLanguage_data();
    void helpLanguage();
    void helpLanguageList_data();
    void helpLanguageList();
    void terminalColumns_data();
    void terminalColumns();
};

void TestOptionParser::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("operands");

    QTest::newRow("nothing") << QStringList() << QStringList() << QStringList();
    QTest::newRow("value after =") << QStringList{u"--mark=> "_s}
                                   << QStringList{option(Mark, u"--mark"_s, u"> "_s)} << QStringList();
    QTest::newRow("empty value after =")
        << QStringList{u"--mark="_s} << QStringList{option(Mark, u"--mark"_s)} << QStringList();
    // A missing value is taken from the next argument without looking at it, so --html here is
    // text and not a second option.
    QTest::newRow("value as the next argument, even a dash")
        << QStringList{u"--mark"_s, u"--html"_s} << QStringList{option(Mark, u"--mark"_s, u"--html"_s)}
        << QStringList();
    QTest::newRow("short value attached")
        << QStringList{u"-m#"_s} << QStringList{option(Mark, u"-m"_s, u"#"_s)} << QStringList();
    QTest::newRow("short value next")
        << QStringList{u"-m"_s, u"-"_s} << QStringList{option(Mark, u"-m"_s, u"-"_s)} << QStringList();
    // H takes no value, so the scan goes on to m; m takes one, so the rest of the argument, "|",
    // becomes that value.
    QTest::newRow("short options together, the last with a value")
        << QStringList{u"-Hm|"_s} << QStringList{option(Html, u"-H"_s), option(Mark, u"-m"_s, u"|"_s)}
        << QStringList();
    // An exact match has to win before prefixes are counted, or --rule could never be given next
    // to --rule-width.
    QTest::newRow("exact name over a longer one")
        << QStringList{u"--rule=-"_s} << QStringList{option(Rule, u"--rule"_s, u"-"_s)} << QStringList();
    QTest::newRow("unique prefix, spelt out whole")
        << QStringList{u"--rule-w=3"_s} << QStringList{option(RuleWidth, u"--rule-width"_s, u"3"_s)}
        << QStringList();
    QTest::newRow("operands among options")
        << QStringList{u"a.txt"_s, u"--html"_s, u"-"_s, u"b.txt"_s} << QStringList{option(Html, u"--html"_s)}
        << QStringList{u"a.txt"_s, u"-"_s, u"b.txt"_s};
    // Only the first "--" is dropped; a later one is an operand like any other.
    QTest::newRow("-- ends the options")
        << QStringList{u"--"_s, u"--html"_s, u"--"_s} << QStringList() << QStringList{u"--html"_s, u"--"_s};
    QTest::newRow("one-dash option with a value")
        << QStringList{u"-platform"_s, u"xcb"_s, u"-reverse"_s}
        << QStringList{option(QtPlatform, u"-platform"_s, u"xcb"_s), option(QtReverse, u"-reverse"_s)}
        << QStringList();
    QTest::newRow("one-dash option with two dashes")
        << QStringList{u"--platform=wayland"_s}
        << QStringList{option(QtPlatform, u"--platform"_s, u"wayland"_s)} << QStringList();
    QTest::newRow("help ends the parse")
        << QStringList{u"--html"_s, u"--help"_s, u"--bogus"_s, u"x"_s}
        << QStringList{option(Html, u"--html"_s), option(Help, u"--help"_s)} << QStringList();
    // The parse ends inside the cluster: V is recorded and h is not reached.
    QTest::newRow("a short version ends it too")
        << QStringList{u"-Vh"_s} << QStringList{option(Version, u"-V"_s)} << QStringList();
}

void TestOptionParser::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, options);
    QFETCH(QStringList, operands);
    // The last argument lists the ids that end the parse as soon as one is met.
    const ParsedOptions parsed = parseOptions(Definitions, arguments, {Help, Version});
    QCOMPARE(parsed.error, QString());
    QCOMPARE(described(parsed), options);
    QCOMPARE(parsed.operands, operands);
}

// The messages carry no program name; usageErrorText() puts it in front.
void TestOptionParser::mistakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown long") << QStringList{u"--colour=red"_s}
                                  << u"unrecognized option '--colour=red'"_s;
    QTest::newRow("unknown short") << QStringList{u"-x"_s} << u"invalid option -- 'x'"_s;
    QTest::newRow("ambiguous prefix")
        << QStringList{u"--ru"_s} << u"option '--ru' is ambiguous; possibilities: '--rule' '--rule-width'"_s;
    QTest::newRow("long without its value")
        << QStringList{u"--mark"_s} << u"option '--mark' requires an argument"_s;
    QTest::newRow("short without its value")
        << QStringList{u"-Hm"_s} << u"option requires an argument -- 'm'"_s;
    QTest::newRow("value for a switch")
        << QStringList{u"--html=yes"_s} << u"option '--html' doesn't allow an argument"_s;
    // The message gives the full name of a recognised option, while an unknown one is repeated as
    // typed, "=red" included.
    QTest::newRow("abbreviated switch with a value")
        << QStringList{u"--ht=1"_s} << u"option '--html' doesn't allow an argument"_s;
    QTest::newRow("one-dash option is never shortened")
        << QStringList{u"--plat"_s} << u"unrecognized option '--plat'"_s;
    // An empty name would be a prefix of all the long names, yet it counts as unknown and not as
    // ambiguous.
    QTest::newRow("an empty long name") << QStringList{u"--=x"_s} << u"unrecognized option '--=x'"_s;
    QTest::newRow("a mistake before help") << QStringList{u"-x"_s, u"--help"_s} << u"invalid option -- 'x'"_s;
}

void TestOptionParser::mistakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QCOMPARE(parseOptions(Definitions, arguments, {Help, Version}).error, message);
}

void TestOptionParser::usageErrorText()
{
    // The qualification is needed: inside the class, the slot of the same name hides the function.
    QCOMPARE(pelko::usageErrorText(u"pelko-quote"_s, u"invalid option -- 'x'"_s),
             u"pelko-quote: invalid option -- 'x'\nTry 'pelko-quote --help' for more information.\n"_s);
}

void TestOptionParser::helpLanguage_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<HelpLanguage>("language");
    QTest::newRow("unset") << QByteArray() << HelpLanguage::English;
    QTest::newRow("C") << QByteArray("C") << HelpLanguage::English;
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << HelpLanguage::English;
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << HelpLanguage::English;
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << HelpLanguage::English;
    QTest::newRow("ja_JP.UTF-8") << QByteArray("ja_JP.UTF-8") << HelpLanguage::Japanese;
    QTest::newRow("ja_JP.eucJP") << QByteArray("ja_JP.eucJP") << HelpLanguage::Japanese;
    QTest::newRow("ja") << QByteArray("ja") << HelpLanguage::Japanese;
    QTest::newRow("ja.UTF-8") << QByteArray("ja.UTF-8") << HelpLanguage::Japanese;
    // Not a language code that starts with ja.
    QTest::newRow("jam") << QByteArray("jam_JM") << HelpLanguage::English;
}

void TestOptionParser::helpLanguage()
{
    QFETCH(QByteArray, locale);
    QFETCH(HelpLanguage, language);
    QCOMPARE(helpLanguageFor(locale), language);
    // With an empty list the result has to be the same as for the locale alone.
    QCOMPARE(helpLanguageFor(QByteArray(), locale), language);
}

// The list is separated by colons. It counts only when the locale is set and is not C, C.UTF-8 or
// POSIX; then its first non-empty entry decides, and only a list without entries leaves the choice
// to the locale.
void TestOptionParser::helpLanguageList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<HelpLanguage>("language");
    QTest::newRow("Japanese list, English locale")
        << QByteArray("ja") << QByteArray("en_US.UTF-8") << HelpLanguage::Japanese;
    QTest::newRow("C locale ignores the list")
        << QByteArray("ja") << QByteArray("C") << HelpLanguage::English;
    QTest::newRow("C.UTF-8 ignores the list")
        << QByteArray("ja:en") << QByteArray("C.UTF-8") << HelpLanguage::English;
    QTest::newRow("POSIX ignores the list")
        << QByteArray("ja") << QByteArray("POSIX") << HelpLanguage::English;
    QTest::newRow("no locale ignores the list") << QByteArray("ja") << QByteArray() << HelpLanguage::English;
    QTest::newRow("English first, Japanese locale")
        << QByteArray("en_US:ja") << QByteArray("ja_JP.UTF-8") << HelpLanguage::English;
    QTest::newRow("Japanese first") << QByteArray("ja_JP:en") << QByteArray("en_US.UTF-8")
                                    << HelpLanguage::Japanese;
    QTest::newRow("empty entries skipped")
        << QByteArray("::ja") << QByteArray("de_DE.UTF-8") << HelpLanguage::Japanese;
    QTest::newRow("only separators") << QByteArray(":") << QByteArray("ja_JP.UTF-8")
                                     << HelpLanguage::Japanese;
    // The first entry decides even when there is no help in that language: the result is English,
    // not the locale's Japanese.
    QTest::newRow("German list") << QByteArray("de") << QByteArray("ja_JP.UTF-8") << HelpLanguage::English;
}

void TestOptionParser::helpLanguageList()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, locale);
    QFETCH(HelpLanguage, language);
    QCOMPARE(helpLanguageFor(list, locale), language);
}

void TestOptionParser::terminalColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << u"--mark TEXT"_s << 11;
    // Seven characters of two columns each make 14.
    QTest::newRow("kana and kanji") << u"引用符をつける"_s << 14;
    QTest::newRow("full-width space and slash") << u"タブ／前詰め　"_s << 14;
    QTest::newRow("half-width katakana") << u"ｱｲｳ"_s << 3;
    // The first character is two UTF-16 units but one character of two columns; with the "a" that
    // makes 3.
    QTest::newRow("outside the BMP") << u"𠀋a"_s << 3;
}

void TestOptionParser::terminalColumns()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QCOMPARE(pelko::terminalColumns(text), columns);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc file has to be
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOptionParser)
#include "tst_optionparser.moc"
