#include "cli/filteroptions.h"
#include "settings/quotesettings.h"
#include "settings/schema.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"
#include "support/storeentries.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaultsReadInTheirForm_data();
    void defaultsReadInTheirForm();
    void keysAreDistinct();
    void boundedInteger_data();
    void boundedInteger();
    void writtenIntegerKeptInBounds_data();
    void writtenIntegerKeptInBounds();
    void listChoices_data();
    void listChoices();
    void helpNamesEverySetting();

    void platformLineEnd_data();
    void platformLineEnd();
    void filterEmptyChoiceIsNone_data();
    void filterEmptyChoiceIsNone();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

namespace {

// How many indexes each numbered key of the main window has.
qsizetype indexCount(const Setting &setting)
{
    if (setting.key == Settings::TagData.key)
        return 12;
    if (setting.key.endsWith(u'_'))
        return 3;
    return 0;
}

} // namespace

void TestSchema::init()
{
    m_store.reset();
    QFile::remove(m_dir.filePath(u"Pelko.ini"_s));
    m_store = std::make_unique<SettingsStore>(m_dir.filePath(u"Pelko.ini"_s));
}

void TestSchema::defaultsReadInTheirForm_data()
{
    QTest::addColumn<int>("row");
    for (qsizetype i = 0; i < std::ssize(Settings::All); ++i) {
        const Setting &setting = Settings::All[i];
        QTest::newRow(qPrintable(setting.sectionName() + u'/' + setting.keyName())) << int(i);
    }
}

void TestSchema::defaultsReadInTheirForm()
{
    // A default its own readers cannot convert would fail the very first start.
    QFETCH(int, row);
    const Setting &setting = Settings::All[row];
    const QString text = setting.defaultValue();
    switch (setting.form) {
    case ValueForm::Text:
        break;
    case ValueForm::Integer: {
        const std::optional<qint16> value = ParseIntegerText(text);
        QVERIFY(value);
        QVERIFY(*value >= setting.bounds.minimum && *value <= setting.bounds.maximum);
        QCOMPARE(defaultInteger(setting), *value);
        QCOMPARE(readInteger(*m_store, setting), *value);
        break;
    }
    case ValueForm::Number:
        QVERIFY(ParseNumberText(text));
        break;
    case ValueForm::Flag:
        QVERIFY(ParseFlagText(text));
        break;
    case ValueForm::Boolean:
        QVERIFY(ParseBooleanText(text));
        break;
    }
    QCOMPARE(readSetting(*m_store, setting), text);
}

void TestSchema::keysAreDistinct()
{
    // Two settings under one key would overwrite each other, numbered ones included ("TagB_"
    // and "TagBR", the list items and their counts).
    QSet<QString> seen;
    for (const Setting &setting : Settings::All) {
        QStringList keys;
        if (setting.key.isEmpty()) // a list item: its bare index
            keys = {setting.keyName(0), setting.keyName(1), setting.keyName(32767)};
        else if (const qsizetype count = indexCount(setting))
            for (qsizetype i = 0; i < count; ++i)
                keys.append(setting.keyName(std::size_t(i)));
        else
            keys = {setting.keyName()};
        for (const QString &key : keys) {
            const QString full = setting.sectionName() + u'/' + key;
            QVERIFY2(!seen.contains(full), qPrintable(full));
            seen.insert(full);
        }
    }
}

void TestSchema::boundedInteger_data()
{
    QTest::addColumn<QString>("stored"); // empty: the key is missing
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << QString() << 7;
    QTest::newRow("lowest") << u"1"_s << 1;
    QTest::newRow("highest") << u"10"_s << 10;
    QTest::newRow("below") << u"0"_s << 7;
    QTest::newRow("above") << u"11"_s << 7;
    QTest::newRow("not a number") << u"seven"_s << 7;
    QTest::newRow("beyond 16 bits") << u"40000"_s << 7;
    QTest::newRow("blanks around") << u" 4 "_s << 4;
}

void TestSchema::boundedInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    constexpr Setting width{Section::System, u"Width", u"7", ValueForm::Integer, {1, 10}};
    if (!stored.isNull())
        writeSetting(*m_store, width, stored);
    QCOMPARE(int{readInteger(*m_store, width)}, expected);
}

void TestSchema::writtenIntegerKeptInBounds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("inside") << 5 << u"5"_s;
    QTest::newRow("below") << -3 << u"1"_s;
    QTest::newRow("above") << 70000 << u"10"_s;
}

void TestSchema::writtenIntegerKeptInBounds()
{
    QFETCH(int, value);
    QFETCH(QString, written);
    constexpr Setting width{Section::System, u"Width", u"7", ValueForm::Integer, {1, 10}};
    writeInteger(*m_store, width, value);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"Width"_s, u"<missing>"_s), written);

    // The table's own widths take any 16-bit number and hold larger ones at the edge.
    writeInteger(*m_store, Settings::LineWidth, value);
    QCOMPARE(readInteger(*m_store, Settings::LineWidth), qint16(std::clamp(value, -32768, 32767)));
}

void TestSchema::listChoices_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("line");
    QTest::newRow("fresh store") << QStringList{} << u">"_s << u"（なし）"_s;
    QTest::newRow("first items") << QStringList{u"Marks/1=#"_s, u"Lines/0=~"_s} << u"#"_s << u"~"_s;
    QTest::newRow("window's choices")
        << QStringList{u"Marks/1=#"_s, u"Window/Mark=|"_s, u"Window/Line=-"_s} << u"|"_s << u"-"_s;
    // An empty text is what the window saves with nothing selected, and it stays so.
    QTest::newRow("nothing selected")
        << QStringList{u"Window/Mark="_s, u"Window/Line="_s} << QString() << QString();
}

void TestSchema::listChoices()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, mark);
    QFETCH(QString, line);
    test::writeStoreEntries(*m_store, stored);
    QCOMPARE(readMarkChoice(*m_store), mark);
    QCOMPARE(readLineChoice(*m_store), line);
}

void TestSchema::helpNamesEverySetting()
{
    // The filter's help names its settings through the table; a name the table does not
    // know would be left as written, in braces.
    const QString help = filterHelpText(u"/home/user/.config/Pelko/Pelko.ini"_s);
    QVERIFY2(!help.contains(u'{') && !help.contains(u'}'), qPrintable(help));
    for (const QString &named :
         {u"\"Window\"/\"Mark\"; on a fresh store \">\""_s, u"\"System\"/\"LineWidth\", 40"_s,
          u"\"Window\"/\"Style\", 普通"_s, u"\"System\"/\"SpaceWidth\", 5"_s, u"\"Window\"/\"TagData_0\""_s,
          u"\"TagS_2\""_s, u"\"Window\"/\"Tag\", off"_s, u"\"Window\"/\"TagBR\", off"_s,
          u"\"System\"/\"LineBreak\" is \"CRLF\""_s})
        QVERIFY2(help.contains(named), qPrintable(named));
}

void TestSchema::platformLineEnd_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF becomes LF") << u"\r\n"_s << QStringList{} << u"\n"_s;
    QTest::newRow("kept on request") << u"\r\n"_s << QStringList{u"System/LineBreak=CRLF"_s} << u"\r\n"_s;
    QTest::newRow("only the exact word") << u"\r\n"_s << QStringList{u"System/LineBreak=crlf"_s} << u"\n"_s;
    QTest::newRow("LF asked for") << u"\r\n"_s << QStringList{u"System/LineBreak=LF"_s} << u"\n"_s;
    QTest::newRow("<br> alone") << u"<br>"_s << QStringList{} << u"<br>"_s;
    QTest::newRow("<br> and CR LF") << u"<br>\r\n"_s << QStringList{} << u"<br>\n"_s;
    QTest::newRow("<br> and CR LF kept")
        << u"<br>\r\n"_s << QStringList{u"System/LineBreak=CRLF"_s} << u"<br>\r\n"_s;
}

void TestSchema::platformLineEnd()
{
    // The one rule of the quote command, the test page and the filter.
    QFETCH(QString, lineEnd);
    QFETCH(QStringList, stored);
    QFETCH(QString, expected);
    test::writeStoreEntries(*m_store, stored);
    QCOMPARE(PlatformLineEnd(lineEnd, *m_store), expected);
    QCOMPARE(PlatformLineEnd(lineEnd, storeKeepsCrLf(*m_store)), expected);
}

void TestSchema::filterEmptyChoiceIsNone_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("line");
    const QString none = u"（なし）"_s;
    QTest::newRow("fresh store") << QStringList{} << QStringList{} << u">"_s << none;
    QTest::newRow("stored empty choices")
        << QStringList{u"Window/Mark="_s, u"Window/Line="_s} << QStringList{} << none << none;
    QTest::newRow("empty on the command line") << QStringList{u"Window/Mark=|"_s, u"Window/Line=-"_s}
                                               << QStringList{u"--mark="_s, u"--rule="_s} << none << none;
    QTest::newRow("given") << QStringList{} << QStringList{u"--mark=#"_s, u"--rule=="_s} << u"#"_s << u"="_s;
}

void TestSchema::filterEmptyChoiceIsNone()
{
    // The filter gathers its options by the window's rule: an empty mark or rule text is
    // nothing chosen, not an empty rule line above and below the text.
    QFETCH(QStringList, stored);
    QFETCH(QStringList, arguments);
    QFETCH(QString, mark);
    QFETCH(QString, line);
    test::writeStoreEntries(*m_store, stored);
    const ParsedArguments parsed = parseFilterArguments(arguments);
    QVERIFY(parsed.error.isEmpty());
    const QuoteOptions options = resolveQuoteOptions(parsed.arguments, *m_store);
    QCOMPARE(options.Mark, mark);
    QCOMPARE(options.Line, line);
    QCOMPARE(QuoteText(u"a"_s, options, PosixTextFileRules).count(u'\n'), line == u"（なし）"_s ? 1 : 3);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
