/*
 * Checks how two numbered lists, the quote marks and the rule lines, are loaded from and written
 * back to an INI-backed SettingsStore. Items sit under keys 1 and up of the "Marks" and "Lines"
 * sections with a fixed none entry at key 0, while "System" holds the two counts and the layout
 * version. A test typically writes raw keys, calls a Load or Rewrite function, then compares both
 * the returned list and the keys left in the store. The tests share no data, because the store and
 * its directory are made anew around each run.
 */
#include "settings/settingslists.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

// Qt Test calls the private slots by itself: init() and cleanup() surround each test function, and
// each row of a data-driven one. A slot ending in _data fills the table for the slot of the same
// name.
class TestSettingsLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyStoreSeedsBothLists();
    void laterStartKeepsTheLists();
    void quoteMarks_data();
    void quoteMarks();
    void ruleLines_data();
    void ruleLines();
    void migrationLeavesHigherKeysAndMarks();
    void noneEntryIsWrittenOnEveryLoad();
    void largestCountLoadsEveryKey();
    void rewriteShortensQuoteMarks();
    void rewriteRuleLines();
    void rewriteKeepsItemsExact();
    void rewriteLimitsTheCount();

private:
    QString sectionKeys(const QString &section) const;

    // Declared before m_store so that the store is also destroyed first when the members go in
    // reverse order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

namespace {

// Serves two purposes: as the fallback for ReadSetting it tells a missing key from an empty value,
// and in the data tables it means that the key is not written at all.
const QString absent = u"<absent>"_s;
const QString none = u"（なし）"_s;
// The position in the list equals the key in the section, so six entries with none at 0 go with a
// stored count of 5.
const QStringList defaultMarks = {none, u">"_s, u">>"_s, u"》"_s, u"＞"_s, u"|"_s};
const QStringList defaultLines = {none, u"_"_s, u"-"_s, u"*"_s, u"="_s};

void writeIfGiven(SettingsStore &store, const QString &section, const QString &key, const QString &value)
{
    if (value != absent)
        store.WriteSetting(section, key, value);
}

// Item 0 goes to key 1. Neither key 0 nor the count is written, so a test can store a count that
// disagrees with the items.
void writeItems(SettingsStore &store, const QString &section, const QStringList &items)
{
    for (int i = 0; i < items.size(); ++i)
        store.WriteSetting(section, QString::number(i + 1), items[i]);
}

QStringList withNone(const QStringList &items)
{
    return QStringList{none} + items;
}

} // namespace

void TestSettingsLists::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(u"Pelko.ini"_s));
}

void TestSettingsLists::cleanup()
{
    // The store goes first, while its directory still exists; destroying the QTemporaryDir removes
    // the directory.
    m_store.reset();
    m_dir.reset();
}

// The keys of a section in the order QSettings lists them, e.g. "0 1 2".
QString TestSettingsLists::sectionKeys(const QString &section) const
{
    // What the file holds once the store has saved.
    m_store->sync();
    QSettings ini(m_store->fileName(), QSettings::IniFormat);
    ini.beginGroup(section);
    QStringList keys = ini.childKeys();
    // Compares the keys as numbers, since text order would put "10" before "2".
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return keys.join(u' ');
}

void TestSettingsLists::emptyStoreSeedsBothLists()
{
    QCOMPARE(LoadQuoteMarks(*m_store), std::optional(defaultMarks));
    QCOMPARE(LoadRuleLines(*m_store), std::optional(defaultLines));

    // The counts leave out the none entry: six marks give 5 and five lines give 4.
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"MarksNo"_s, absent), u"5"_s);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"LinesNo"_s, absent), u"4"_s);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"Version"_s, absent), u"1.3"_s);
    QCOMPARE(sectionKeys(u"Marks"_s), u"0 1 2 3 4 5"_s);
    QCOMPARE(sectionKeys(u"Lines"_s), u"0 1 2 3 4"_s);
    QCOMPARE(m_store->ReadSetting(u"Marks"_s, u"0"_s, absent), none);
    QCOMPARE(m_store->ReadSetting(u"Lines"_s, u"0"_s, absent), none);
    // Nothing else is written before the first shut-down.
    QCOMPARE(sectionKeys(u"System"_s), u"LinesNo MarksNo Version"_s);
    QCOMPARE(sectionKeys(u"Window"_s), QString());
}

void TestSettingsLists::laterStartKeepsTheLists()
{
    // The first loads seed the defaults. The edits that follow must survive the second load, which
    // proves that seeding happens only once.
    QVERIFY(LoadQuoteMarks(*m_store));
    QVERIFY(LoadRuleLines(*m_store));
    m_store->WriteSetting(u"Marks"_s, u"1"_s, u"#"_s);
    m_store->WriteSetting(u"Lines"_s, u"4"_s, u"~"_s);

    QStringList marks = defaultMarks;
    marks[1] = u"#"_s;
    QStringList lines = defaultLines;
    lines[4] = u"~"_s;
    QCOMPARE(LoadQuoteMarks(*m_store), std::optional(marks));
    QCOMPARE(LoadRuleLines(*m_store), std::optional(lines));
}

// The count text decides the outcome. A missing key or exactly "-1" seeds the defaults, text that
// converts to a number from -32768 to 32767 is used as the count, and other text gives no list. A
// count of zero or below yields the none entry alone.
void TestSettingsLists::quoteMarks_data()
{
    QTest::addColumn<QString>("count");     // "System"/"MarksNo" before loading
    QTest::addColumn<QStringList>("items"); // "Marks" keys 1 and up before loading
    QTest::addColumn<bool>("converts");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QString>("countAfter");

    const QStringList six = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    QTest::newRow("first start") << absent << QStringList() << true << defaultMarks << u"5"_s;
    // The stored items do not matter here: keys 1 to 5 are overwritten with the defaults.
    QTest::newRow("minus one is a first start") << u"-1"_s << six << true << defaultMarks << u"5"_s;
    QTest::newRow("zero") << u"0"_s << six << true << withNone({}) << u"0"_s;
    // A missing key does not shorten the list. Count 3 with two stored items loads as none, a, b
    // and an empty string.
    QTest::newRow("third key missing")
        << u"3"_s << QStringList{u"a"_s, u"b"_s} << true << withNone({u"a"_s, u"b"_s, QString()}) << u"3"_s;
    QTest::newRow("keys above the count") << u"2"_s << six << true << withNone({u"a"_s, u"b"_s}) << u"2"_s;
    // Blanks and a plus sign still convert to 2, and loading does not tidy up the stored text.
    QTest::newRow("count with blanks and plus")
        << u" +2 "_s << six << true << withNone({u"a"_s, u"b"_s}) << u" +2 "_s;
    // Only the exact text "-1" means a first start.
    QTest::newRow("minus one with a blank") << u" -1"_s << six << true << withNone({}) << u" -1"_s;
    QTest::newRow("minus one with a zero") << u"-01"_s << six << true << withNone({}) << u"-01"_s;
    QTest::newRow("negative") << u"-2"_s << six << true << withNone({}) << u"-2"_s;
    QTest::newRow("smallest") << u"-32768"_s << six << true << withNone({}) << u"-32768"_s;
    // When the count does not convert, the text stays as it was and the loaded column is not
    // compared.
    QTest::newRow("word") << u"five"_s << six << false << QStringList() << u"five"_s;
    QTest::newRow("empty text") << QString() << six << false << QStringList() << QString();
    QTest::newRow("out of range") << u"32768"_s << six << false << QStringList() << u"32768"_s;
    QTest::newRow("fraction") << u"2.5"_s << six << false << QStringList() << u"2.5"_s;
}

void TestSettingsLists::quoteMarks()
{
    QFETCH(QString, count);
    QFETCH(QStringList, items);
    QFETCH(bool, converts);
    QFETCH(QStringList, loaded);
    QFETCH(QString, countAfter);
    writeIfGiven(*m_store, u"System"_s, u"MarksNo"_s, count);
    writeItems(*m_store, u"Marks"_s, items);

    const std::optional<QStringList> marks = LoadQuoteMarks(*m_store);
    QCOMPARE(marks.has_value(), converts);
    // The comparison above leaves the test on a mismatch, so the optional holds a value whenever
    // it is dereferenced here.
    if (converts)
        QCOMPARE(*marks, loaded);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"MarksNo"_s, absent), countAfter);
    // The none entry is written before the count is read, whatever the count holds.
    QCOMPARE(m_store->ReadSetting(u"Marks"_s, u"0"_s, absent), none);
    // Seeding writes keys 1 to 5 and leaves key 6 alone.
    if (items.size() == 6)
        QCOMPARE(m_store->ReadSetting(u"Marks"_s, u"6"_s, absent), u"f"_s);
    // The rule lines are not touched.
    QCOMPARE(sectionKeys(u"Lines"_s), QString());
}

// The version is looked at before the count. Anything but the exact text "1.3" replaces the lines
// with the defaults and sets the count to 4, whatever it was. Under "1.3" a count of "-1" or none
// at all does not seed, unlike with the quote marks, but gives just the none entry.
void TestSettingsLists::ruleLines_data()
{
    QTest::addColumn<QString>("version"); // "System"/"Version" before loading
    QTest::addColumn<QString>("count");   // "System"/"LinesNo" before loading
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QString>("countAfter");

    const QStringList six = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    QTest::newRow("first start") << absent << absent << QStringList() << true << defaultLines << u"4"_s;
    QTest::newRow("older layout") << u"1.2"_s << u"6"_s << six << true << defaultLines << u"4"_s;
    QTest::newRow("no layout, own lines") << absent << u"2"_s << six << true << defaultLines << u"4"_s;
    QTest::newRow("version with a blank") << u"1.3 "_s << u"6"_s << six << true << defaultLines << u"4"_s;
    // The version is matched as text, so an equal number written differently still counts as
    // another layout.
    QTest::newRow("version 1.30") << u"1.30"_s << u"6"_s << six << true << defaultLines << u"4"_s;
    QTest::newRow("empty version") << QString() << u"6"_s << six << true << defaultLines << u"4"_s;
    QTest::newRow("current layout") << u"1.3"_s << u"6"_s << six << true << withNone(six) << u"6"_s;
    QTest::newRow("current layout, two of six")
        << u"1.3"_s << u"2"_s << six << true << withNone({u"a"_s, u"b"_s}) << u"2"_s;
    // The missing count is not filled in by the load either.
    QTest::newRow("current layout, no count") << u"1.3"_s << absent << six << true << withNone({}) << absent;
    QTest::newRow("current layout, zero") << u"1.3"_s << u"0"_s << six << true << withNone({}) << u"0"_s;
    QTest::newRow("current layout, minus one")
        << u"1.3"_s << u"-1"_s << six << true << withNone({}) << u"-1"_s;
    QTest::newRow("current layout, word")
        << u"1.3"_s << u"four"_s << six << false << QStringList() << u"four"_s;
    QTest::newRow("current layout, out of range")
        << u"1.3"_s << u"-32769"_s << six << false << QStringList() << u"-32769"_s;
}

void TestSettingsLists::ruleLines()
{
    QFETCH(QString, version);
    QFETCH(QString, count);
    QFETCH(QStringList, items);
    QFETCH(bool, converts);
    QFETCH(QStringList, loaded);
    QFETCH(QString, countAfter);
    writeIfGiven(*m_store, u"System"_s, u"Version"_s, version);
    writeIfGiven(*m_store, u"System"_s, u"LinesNo"_s, count);
    writeItems(*m_store, u"Lines"_s, items);

    const std::optional<QStringList> lines = LoadRuleLines(*m_store);
    QCOMPARE(lines.has_value(), converts);
    if (converts)
        QCOMPARE(*lines, loaded);
    // Holds for every row: the version was either "1.3" beforehand or is set by the load.
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"Version"_s, absent), u"1.3"_s);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"LinesNo"_s, absent), countAfter);
    QCOMPARE(m_store->ReadSetting(u"Lines"_s, u"0"_s, absent), none);
    QCOMPARE(sectionKeys(u"Marks"_s), QString());
}

void TestSettingsLists::migrationLeavesHigherKeysAndMarks()
{
    m_store->WriteSetting(u"System"_s, u"Version"_s, u"1.2"_s);
    m_store->WriteSetting(u"System"_s, u"LinesNo"_s, u"6"_s);
    writeItems(*m_store, u"Lines"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s});
    m_store->WriteSetting(u"System"_s, u"MarksNo"_s, u"2"_s);
    writeItems(*m_store, u"Marks"_s, {u"#"_s, u"%"_s});

    // The older version has no effect on the quote marks, which keep their own two items.
    QCOMPARE(LoadQuoteMarks(*m_store), std::optional(withNone({u"#"_s, u"%"_s})));
    QCOMPARE(LoadRuleLines(*m_store), std::optional(defaultLines));
    // The four defaults cover keys 1 to 4 only, so the old items at 5 and 6 stay in the section
    // although the count no longer reaches them.
    QCOMPARE(m_store->ReadSetting(u"Lines"_s, u"5"_s, absent), u"e"_s);
    QCOMPARE(m_store->ReadSetting(u"Lines"_s, u"6"_s, absent), u"f"_s);
    QCOMPARE(sectionKeys(u"Marks"_s), u"0 1 2"_s);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"MarksNo"_s, absent), u"2"_s);

    // The layout is current now: the next start loads what it finds.
    m_store->WriteSetting(u"System"_s, u"LinesNo"_s, u"6"_s);
    // Raising the count to 6 brings the leftovers back into view: none, the four defaults, then e
    // and f.
    QCOMPARE(LoadRuleLines(*m_store), std::optional(defaultLines + QStringList{u"e"_s, u"f"_s}));
}

void TestSettingsLists::noneEntryIsWrittenOnEveryLoad()
{
    QVERIFY(LoadQuoteMarks(*m_store));
    QVERIFY(LoadRuleLines(*m_store));
    m_store->WriteSetting(u"Marks"_s, u"0"_s, u"changed"_s);
    // Only the items go. "System" still holds version 1.3 and count 4, so the next load reads four
    // missing keys as empty strings instead of seeding again.
    m_store->DeleteSection(u"Lines"_s);

    QCOMPARE(LoadQuoteMarks(*m_store)->constFirst(), none);
    QCOMPARE(LoadRuleLines(*m_store), std::optional(withNone({QString(), QString(), QString(), QString()})));
    QCOMPARE(m_store->ReadSetting(u"Marks"_s, u"0"_s, absent), none);
    QCOMPARE(m_store->ReadSetting(u"Lines"_s, u"0"_s, absent), none);
}

// 32767 is the highest count that converts. With the none entry it gives 32768 entries, so key
// 32767 lands at the last index and key 32768 is left out.
void TestSettingsLists::largestCountLoadsEveryKey()
{
    m_store->WriteSetting(u"System"_s, u"MarksNo"_s, u"32767"_s);
    writeItems(*m_store, u"Marks"_s, {u">"_s, u">>"_s});
    m_store->WriteSetting(u"Marks"_s, u"32767"_s, u"last"_s);
    m_store->WriteSetting(u"Marks"_s, u"32768"_s, u"beyond"_s);

    const std::optional<QStringList> marks = LoadQuoteMarks(*m_store);
    QVERIFY(marks);
    QCOMPARE(marks->size(), 32768);
    QCOMPARE(marks->mid(0, 4), withNone({u">"_s, u">>"_s, QString()}));
    // Keys 3 to 32766 were never written and load as empty strings.
    QCOMPARE(marks->at(32766), QString());
    QCOMPARE(marks->last(), u"last"_s);
}

void TestSettingsLists::rewriteShortensQuoteMarks()
{
    QCOMPARE(LoadQuoteMarks(*m_store), std::optional(defaultMarks));
    RewriteQuoteMarks(*m_store, {u">"_s, u"#"_s});

    // The rewrite clears old keys 3 to 5, and key 0 with them; the none entry returns only with
    // the next load.
    QCOMPARE(sectionKeys(u"Marks"_s), u"1 2"_s);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"MarksNo"_s, absent), u"2"_s);
    QCOMPARE(LoadQuoteMarks(*m_store), std::optional(withNone({u">"_s, u"#"_s})));
    QCOMPARE(sectionKeys(u"Marks"_s), u"0 1 2"_s);
}

void TestSettingsLists::rewriteRuleLines()
{
    QCOMPARE(LoadRuleLines(*m_store), std::optional(defaultLines));
    RewriteRuleLines(*m_store, {u"~"_s});

    // Unlike the quote marks, the rule lines have their none entry at key 0 straight after a
    // rewrite.
    QCOMPARE(sectionKeys(u"Lines"_s), u"0 1"_s);
    QCOMPARE(m_store->ReadSetting(u"Lines"_s, u"0"_s, absent), none);
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"LinesNo"_s, absent), u"1"_s);
    // The version has to stay at "1.3", or the next load would put the defaults in place of the
    // rewritten list.
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"Version"_s, absent), u"1.3"_s);
    QCOMPARE(LoadRuleLines(*m_store), std::optional(withNone({u"~"_s})));

    // Growing the list works the same way.
    const QStringList longer = {u"_"_s, u"-"_s, u"*"_s, u"="_s, u"~"_s, u"＝"_s};
    RewriteRuleLines(*m_store, longer);
    QCOMPARE(sectionKeys(u"Lines"_s), u"0 1 2 3 4 5 6"_s);
    QCOMPARE(LoadRuleLines(*m_store), std::optional(withNone(longer)));
}

void TestSettingsLists::rewriteKeepsItemsExact()
{
    // Each item could be altered on its way through an INI file: outer blanks, a comma, which
    // separates list values, the @ prefix QSettings uses for typed values, line ends, an empty
    // string and a byte order mark. The none text must also survive as an ordinary item.
    const QStringList items = {u" > "_s, u"a,b"_s, u"@Variant(x)"_s, none, u"\r\n"_s, QString(), u"\uFEFF"_s};
    RewriteQuoteMarks(*m_store, items);
    RewriteRuleLines(*m_store, items);
    QCOMPARE(LoadQuoteMarks(*m_store), std::optional(withNone(items)));
    // No rule line load has run on this store yet, so the version is set by hand to keep the load
    // from replacing the items with the defaults.
    m_store->WriteSetting(u"System"_s, u"Version"_s, u"1.3"_s);
    QCOMPARE(LoadRuleLines(*m_store), std::optional(withNone(items)));
}

void TestSettingsLists::rewriteLimitsTheCount()
{
    // Makes one item more than the largest count allows. Each text equals its key, so a shifted or
    // wrongly dropped item would show.
    QStringList items;
    for (int i = 1; i <= 32768; ++i)
        items.append(QString::number(i));
    RewriteQuoteMarks(*m_store, items);

    QCOMPARE(m_store->ReadSetting(u"System"_s, u"MarksNo"_s, absent), u"32767"_s);
    QCOMPARE(m_store->ReadSetting(u"Marks"_s, u"32767"_s, absent), u"32767"_s);
    QCOMPARE(m_store->ReadSetting(u"Marks"_s, u"32768"_s, absent), absent);
    const std::optional<QStringList> marks = LoadQuoteMarks(*m_store);
    QVERIFY(marks);
    // The none entry plus the 32767 items that were kept.
    QCOMPARE(marks->size(), 32768);
    QCOMPARE(marks->last(), u"32767"_s);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsLists)
#include "tst_settingslists.moc"
