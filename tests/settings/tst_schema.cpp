/*
 * Checks the settings table and the code that relies on it: default values, key names, integer
 * bounds, the filter's help, the window's rows and the quote choices read from a store. Tests of
 * stored values write their entries into an empty store, read them back through the functions
 * under test and compare the result with fixed texts. Tests of the table walk Settings::All,
 * windowBindings() or windowKeys(), so a new entry is checked as soon as it is added. Some figures
 * are fixed here, such as 12 tag texts, 3 flags in a row and 29 choice members, and must change
 * together with the table.
 */
#include "cli/filteroptions.h"
#include "settings/quotesettings.h"
#include "settings/schema.h"
#include "settings/settingsstore.h"
#include "settings/storedchoices.h"
#include "settings/valueforms.h"
#include "settings/windowbindings.h"
#include "support/storeentries.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

// Qt Test finds the slots by name through the meta-object: a data function must keep its test's
// name with "_data" added, or the test gets no rows.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name before every test function and again before every data
    // row, so no row sees entries written by another.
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
    void everyWindowSettingIsBound();
    void bindingsAgree_data();
    void bindingsAgree();
    void choiceFieldsAreDistinct();
    void storedChoices_data();
    void storedChoices();
    void unreadableMessage_data();
    void unreadableMessage();

    // Inside the class this name hides pelko::platformLineEnd, so the test has to call the
    // function with its namespace.
    void platformLineEnd_data();
    void platformLineEnd();
    void filterEmptyChoiceIsNone_data();
    void filterEmptyChoiceIsNone();

private:
    // Declared before the store, so it is destroyed after it: the folder still exists while the
    // store closes its file.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

namespace {

// How many indexes each numbered key of the main window has.
qsizetype indexCount(const Setting &setting)
{
    // Tested before the suffix rule below, which would give 3 for a key ending in "_" and leave
    // nine of the twelve texts unchecked.
    if (setting.key == Settings::TagData.key)
        return 12;
    // The flag keys end in "_" and have indexes 0 to 2, one for each element of the bool arrays in
    // TagSettings.
    if (setting.key.endsWith(u'_'))
        return 3;
    // Zero means the key takes no index; keysAreDistinct() then uses its plain name.
    return 0;
}

// The choices written out field by field: the defaults of a fresh store are left out but for
// the mark, the rule line and the line form.
QStringList describe(const QuoteChoices &choices)
{
    // These three entries are listed even at their defaults. A line form that is not set shows as
    // "none", which keeps it apart from form 0.
    QStringList result{u"Mark="_s + choices.Mark, u"Line="_s + choices.Line,
                       u"Style="_s + (choices.Style ? QString::number(int(*choices.Style)) : u"none"_s)};
    if (choices.Decorate)
        result.append(u"Decorate"_s);
    const TagSettings &tags = choices.Tags;
    for (std::size_t i = 0; i < tags.TagData.size(); ++i) {
        // An empty text is left out, so a stored empty text and a missing one give the same
        // description.
        if (!tags.TagData[i].isEmpty())
            result.append(u"TagData_%1=%2"_s.arg(i).arg(tags.TagData[i]));
    }
    // The order of this table is the order of the flags in the expected lists: B, I, U, S, and by
    // index within each.
    const std::pair<QString, const std::array<bool, 3> *> flags[] = {{u"TagB_"_s, &tags.TagB},
                                                                     {u"TagI_"_s, &tags.TagI},
                                                                     {u"TagU_"_s, &tags.TagU},
                                                                     {u"TagS_"_s, &tags.TagS}};
    for (const auto &[name, row] : flags) {
        for (std::size_t c = 0; c < row->size(); ++c) {
            // Only flags that are set are listed: TagU[2] being true gives "TagU_2".
            if ((*row)[c])
                result.append(name + QString::number(c));
        }
    }
    if (tags.TagBR)
        result.append(u"TagBR"_s);
    return result;
}

} // namespace

void TestSchema::init()
{
    // The old store must be gone before its file is removed, so that nothing it still writes on
    // closing can bring old entries back. On the first call the pointer is null and this does
    // nothing.
    m_store.reset();
    // The result is ignored because there may be no file, as on the first call.
    QFile::remove(m_dir.filePath(u"Pelko.ini"_s));
    m_store = std::make_unique<SettingsStore>(m_dir.filePath(u"Pelko.ini"_s));
}

void TestSchema::defaultsReadInTheirForm_data()
{
    // The rows carry an index into the table, since an int needs no registration with the
    // meta-type system as a Setting would.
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
        const std::optional<qint16> value = parseIntegerText(text);
        QVERIFY(value);
        // The bounds are checked on the parsed default itself, because reading falls back to the
        // default when a stored number is out of bounds.
        QVERIFY(*value >= setting.bounds.minimum && *value <= setting.bounds.maximum);
        QCOMPARE(defaultInteger(setting), *value);
        // The store is empty here, so this goes through the fallback and must end at the same
        // number as parsing the default text.
        QCOMPARE(readInteger(*m_store, setting), *value);
        break;
    }
    case ValueForm::Number:
        QVERIFY(parseNumberText(text));
        break;
    case ValueForm::Flag:
        QVERIFY(parseFlagText(text));
        break;
    case ValueForm::Boolean:
        QVERIFY(parseBooleanText(text));
        break;
    }
    // Holds for every form: with no entry stored, the raw text read is the default text,
    // unchanged.
    QCOMPARE(readStoredText(*m_store, setting), text);
}

void TestSchema::keysAreDistinct()
{
    // Two settings under one key would overwrite each other, numbered ones included ("TagB_"
    // and "TagBR", the list items and their counts).
    QSet<QString> seen;
    for (const Setting &setting : Settings::All) {
        QStringList keys;
        // A list item has no fixed count here, so three indexes stand for all; 32767 is the
        // largest a qint16 can hold.
        if (setting.key.isEmpty()) // a list item: its bare index
            keys = {setting.keyName(0), setting.keyName(1), setting.keyName(32767)};
        else if (const qsizetype count = indexCount(setting))
            for (qsizetype i = 0; i < count; ++i)
                keys.append(setting.keyName(std::size_t(i)));
        else
            keys = {setting.keyName()};
        for (const QString &key : keys) {
            // The section is part of the name compared, so the same key may appear in two
            // sections.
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
    // A null QString, unlike an empty one, tells the test to write nothing.
    QTest::newRow("missing") << QString() << 7;
    QTest::newRow("lowest") << u"1"_s << 1;
    QTest::newRow("highest") << u"10"_s << 10;
    // Reading does not move a number to the nearest bound: 0 gives the default 7, not the minimum
    // 1. Writing does, as writtenIntegerKeptInBounds() shows.
    QTest::newRow("below") << u"0"_s << 7;
    QTest::newRow("above") << u"11"_s << 7;
    QTest::newRow("not a number") << u"seven"_s << 7;
    // 40000 is above 32767, so it has no qint16 value and the default is used.
    QTest::newRow("beyond 16 bits") << u"40000"_s << 7;
    QTest::newRow("blanks around") << u" 4 "_s << 4;
}

void TestSchema::boundedInteger()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    // A setting made up for the test, with bounds narrow enough to reach on both sides; it need
    // not be in Settings::All.
    constexpr Setting width{Section::System, u"Width", u"7", ValueForm::Integer, {1, 10}};
    if (!stored.isNull())
        writeStoredText(*m_store, width, stored);
    QCOMPARE(int{readInteger(*m_store, width)}, expected);
}

void TestSchema::writtenIntegerKeptInBounds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("inside") << 5 << u"5"_s;
    // Writing takes an int and clamps it to the bounds 1 to 10: -3 is stored as "1" and 70000 as
    // "10".
    QTest::newRow("below") << -3 << u"1"_s;
    QTest::newRow("above") << 70000 << u"10"_s;
}

void TestSchema::writtenIntegerKeptInBounds()
{
    QFETCH(int, value);
    QFETCH(QString, written);
    constexpr Setting width{Section::System, u"Width", u"7", ValueForm::Integer, {1, 10}};
    writeInteger(*m_store, width, value);
    // Reads the raw text, so a wrong number in the file cannot be hidden by the fallback of
    // readInteger(); "<missing>" would show that nothing was written.
    QCOMPARE(m_store->ReadSetting(u"System"_s, u"Width"_s, u"<missing>"_s), written);

    // The table's own widths take any 16-bit number and hold larger ones at the edge.
    writeInteger(*m_store, Settings::LineWidth, value);
    // 70000 must come back as 32767. Cutting it to 16 bits would give 70000 - 65536 = 4464
    // instead.
    QCOMPARE(readInteger(*m_store, Settings::LineWidth), qint16(std::clamp(value, -32768, 32767)));
}

void TestSchema::listChoices_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("line");
    QTest::newRow("fresh store") << QStringList{} << u">"_s << u"（なし）"_s;
    // With no choice saved by the window, the mark comes from list item 1 and the rule line from
    // list item 0.
    QTest::newRow("first items") << QStringList{u"Marks/1=#"_s, u"Lines/0=~"_s} << u"#"_s << u"~"_s;
    // The window's own choice wins over the list: "|" is read although item 1 is "#".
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
    for (const HelpLanguage language : {HelpLanguage::English, HelpLanguage::Japanese}) {
        const QString text = filterHelpText(u"/home/user/.config/Pelko/Pelko.ini"_s, language);
        QVERIFY2(!text.contains(u'{') && !text.contains(u'}'), qPrintable(text));
    }
    const QString help = filterHelpText(u"/home/user/.config/Pelko/Pelko.ini"_s, HelpLanguage::English);
    // Several phrases quote a default as well as a key, such as 40 for LineWidth, so changing that
    // default in the table means changing it here.
    for (const QString &named :
         {u"\"Window\"/\"Mark\"; on a fresh store \">\""_s, u"\"System\"/\"LineWidth\", 40"_s,
          u"\"Window\"/\"Style\", 普通"_s, u"\"System\"/\"SpaceWidth\", 5"_s, u"\"Window\"/\"TagData_0\""_s,
          u"\"TagS_2\""_s, u"\"Window\"/\"Tag\", off"_s, u"\"Window\"/\"TagBR\", off"_s,
          u"\"System\"/\"LineBreak\" is \"CRLF\""_s})
        QVERIFY2(help.contains(named), qPrintable(named));
}

void TestSchema::everyWindowSettingIsBound()
{
    // A "Window" setting without its row would be neither restored nor saved.
    QStringList bound;
    for (const WindowBinding &binding : windowBindings()) {
        QCOMPARE(binding.setting->section, Section::Window);
        // Two rows for one setting are refused too. Numbered settings are compared by their name
        // without an index, as each has a single row.
        QVERIFY2(!bound.contains(binding.setting->keyName()), qPrintable(binding.setting->keyName()));
        bound.append(binding.setting->keyName());
    }
    // The other direction: the loop above checks that rows belong to the section, this one that no
    // setting of the section lacks a row.
    for (const Setting &setting : Settings::All) {
        if (setting.section == Section::Window)
            QVERIFY2(bound.contains(setting.keyName()), qPrintable(setting.keyName()));
    }

    QSet<QString> keys, controls;
    // windowKeys() gives the single keys, so indexes are included here, where the rows above stand
    // for a whole numbered group.
    for (const WindowKey &key : windowKeys()) {
        QVERIFY2(!keys.contains(key.key), qPrintable(key.key));
        keys.insert(key.key);
        // Rows for the window's own state have no field and an empty control name; several of them
        // would look like duplicates.
        if (key.binding->field) {
            QVERIFY2(!controls.contains(key.control), qPrintable(key.control));
            controls.insert(key.control);
        }
    }
}

void TestSchema::bindingsAgree_data()
{
    QTest::addColumn<int>("row");
    for (qsizetype i = 0; i < std::ssize(windowBindings()); ++i)
        QTest::newRow(qPrintable(windowBindings()[i].setting->keyName())) << int(i);
}

void TestSchema::bindingsAgree()
{
    // The kind of value a row shows must be the form its setting is stored in and the type of
    // the quote choice it fills, or its text would be converted wrongly or land nowhere.
    QFETCH(int, row);
    const WindowBinding &binding = windowBindings()[row];
    QuoteChoices choices;
    const bool hasField = binding.field != nullptr;
    // Index 0 stands for all indexes of a numbered row. The result points into the local choices;
    // without a field it is an empty ChoiceField, so the cases below test hasField before the type
    // it holds.
    const ChoiceField field = hasField ? binding.field(choices, 0) : ChoiceField{};
    // Text stays the expected form for choices, texts and the line form; the other cases set their
    // own.
    ValueForm form = ValueForm::Text;
    switch (binding.value) {
    case WindowValue::Top:
    case WindowValue::Left:
        form = ValueForm::Number;
        QVERIFY(!hasField);
        break;
    case WindowValue::Shown:
        form = ValueForm::Boolean;
        QVERIFY(!hasField);
        break;
    case WindowValue::Choice:
    case WindowValue::Text:
        QVERIFY(hasField && std::holds_alternative<QString *>(field));
        break;
    // The line form is stored as a name, so its form is Text, but it fills an optional LineStyle
    // that stays empty for a name it does not know.
    case WindowValue::LineForm:
        QVERIFY(hasField && std::holds_alternative<std::optional<LineStyle> *>(field));
        break;
    case WindowValue::Flag:
        form = ValueForm::Flag;
        QVERIFY(hasField && std::holds_alternative<bool *>(field));
        break;
    }
    QCOMPARE(binding.setting->form, form);
    // The window's own state has no control; every choice has one.
    QCOMPARE(binding.control.isEmpty(), !hasField);
    // A numbered setting's key prefix ends in "_" and so does its controls'.
    QCOMPARE(binding.count > 0, binding.setting->key.endsWith(u'_'));
    if (binding.count > 0)
        QVERIFY(binding.control.endsWith(u'_'));
}

void TestSchema::choiceFieldsAreDistinct()
{
    // Two keys filling one member of the choices would make one of them count for nothing.
    QuoteChoices choices;
    // Members are told apart by address. The size checked at the end also catches a key that has
    // gone missing, which comparing addresses alone would not.
    QSet<const void *> members;
    for (const WindowKey &key : windowKeys()) {
        const std::optional<ChoiceField> field = key.field(choices);
        // A key of the window's own state fills no member of the choices.
        if (!field)
            continue;
        // The alternatives are pointers to different types; visiting turns each into a plain
        // address so that one set can hold them all.
        const void *member = std::visit([](auto *pointer) -> const void * { return pointer; }, *field);
        QVERIFY2(!members.contains(member), qPrintable(key.key));
        members.insert(member);
    }
    // The mark, the rule line, the line form, the switch, 12 texts, 12 flags and TagBR.
    QCOMPARE(members.size(), 29);
}

void TestSchema::storedChoices_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("unreadable"); // "key=text"

    QTest::newRow("fresh store") << QStringList{}
                                 << QStringList{u"Mark=>"_s, u"Line=（なし）"_s, u"Style=0"_s}
                                 << QStringList{};
    QTest::newRow("mark and rule line from the lists")
        << QStringList{u"Marks/1=#"_s, u"Lines/0=~"_s} << QStringList{u"Mark=#"_s, u"Line=~"_s, u"Style=0"_s}
        << QStringList{};
    // Covers the less usual spellings as well: "-1" and " 1 " both count as set, and
    // "TagData_11=class=q" splits at the first "=", leaving "class=q" as the text.
    QTest::newRow("every kind of key")
        << QStringList{u"Window/Mark=|"_s,   u"Window/Line=-"_s,        u"Window/Style=空白／前詰め"_s,
                       u"Window/Tag=1"_s,    u"Window/TagData_0=red"_s, u"Window/TagData_11=class=q"_s,
                       u"Window/TagB_0=1"_s, u"Window/TagI_1=1"_s,      u"Window/TagU_2=-1"_s,
                       u"Window/TagS_1=1"_s, u"Window/TagBR= 1 "_s}
        << QStringList{u"Mark=|"_s,   u"Line=-"_s,        u"Style=5"_s,
                       u"Decorate"_s, u"TagData_0=red"_s, u"TagData_11=class=q"_s,
                       u"TagB_0"_s,   u"TagI_1"_s,        u"TagU_2"_s,
                       u"TagS_1"_s,   u"TagBR"_s}
        << QStringList{};
    // Nothing selected is what the window shows for it, and no value it cannot read.
    QTest::newRow("a name that is no line form")
        << QStringList{u"Window/Style=斜め"_s, u"Window/Mark="_s}
        << QStringList{u"Mark="_s, u"Line=（なし）"_s, u"Style=none"_s} << QStringList{};
    // The entries are written with TagS_2 first but reported as Tag, TagI_1, TagS_2, so the order
    // comes from the reader and not from the file. The readable TagB_0 among them still takes
    // effect.
    QTest::newRow("flags that do not convert take their default, in the order read")
        << QStringList{u"Window/TagS_2="_s, u"Window/Tag=yes"_s, u"Window/TagB_0=1"_s, u"Window/TagI_1=1.0"_s}
        << QStringList{u"Mark=>"_s, u"Line=（なし）"_s, u"Style=0"_s, u"TagB_0"_s}
        << QStringList{u"Tag=yes"_s, u"TagI_1=1.0"_s, u"TagS_2="_s};
}

void TestSchema::storedChoices()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unreadable);
    test::writeStoreEntries(*m_store, stored);
    const StoredChoices read = readQuoteChoices(*m_store);
    QCOMPARE(describe(read.choices), expected);
    QStringList found;
    for (const UnreadableSetting &entry : read.unreadable) {
        QCOMPARE(entry.setting->section, Section::Window);
        // The entry's key carries the index and its setting's key does not: "TagI_1" starts with
        // "TagI_".
        QVERIFY(entry.key.startsWith(entry.setting->key));
        found.append(entry.key + u'=' + entry.text);
    }
    // Compares the order as well as the contents.
    QCOMPARE(found, unreadable);
}

void TestSchema::unreadableMessage_data()
{
    QTest::addColumn<int>("setting"); // index into Settings::All
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Finds the setting's index in the table by value. The setting must be in the table: without a
    // match this gives the table's size, which is no valid index for the test.
    auto row = [](const Setting &setting) {
        return int(std::find_if(std::begin(Settings::All), std::end(Settings::All),
                                [&setting](const Setting &s) {
                                    // The key alone is not enough, since the items of the mark and
                                    // line lists have empty keys and differ only by section.
                                    return s.key == setting.key && s.section == setting.section;
                                }) -
                   std::begin(Settings::All));
    };
    // The message names the key with its index, "TagB_1", which the setting alone could not
    // supply.
    QTest::newRow("flag") << row(Settings::TagB) << u"TagB_1"_s << u"x"_s
                          << u"Window/TagB_1: \"x\" is not a flag; using the default"_s;
    QTest::newRow("empty text") << row(Settings::TagBR) << u"TagBR"_s << QString()
                                << u"Window/TagBR: \"\" is not a flag; using the default"_s;
    // The range in the message is the setting's own bounds, here the whole 16-bit range.
    QTest::newRow("whole number")
        << row(Settings::LineWidth) << u"LineWidth"_s << u"wide"_s
        << u"System/LineWidth: \"wide\" is not a whole number from -32768 to 32767; "
           u"using the default"_s;
    QTest::newRow("boolean") << row(Settings::Visible) << u"Visible"_s << u"Yes"_s
                             << u"Window/Visible: \"Yes\" is neither True nor False; using the default"_s;
}

void TestSchema::unreadableMessage()
{
    QFETCH(int, setting);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(unreadableSettingMessage({&Settings::All[setting], key, text}), expected);
}

void TestSchema::platformLineEnd_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF becomes LF") << u"\r\n"_s << QStringList{} << u"\n"_s;
    QTest::newRow("kept on request") << u"\r\n"_s << QStringList{u"System/LineBreak=CRLF"_s} << u"\r\n"_s;
    // The comparison is case-sensitive: "crlf" counts as any other text, and CR LF still becomes
    // LF.
    QTest::newRow("only the exact word") << u"\r\n"_s << QStringList{u"System/LineBreak=crlf"_s} << u"\n"_s;
    QTest::newRow("LF asked for") << u"\r\n"_s << QStringList{u"System/LineBreak=LF"_s} << u"\n"_s;
    QTest::newRow("<br> alone") << u"<br>"_s << QStringList{} << u"<br>"_s;
    // Only the CR LF part changes; the "<br>" before it stays.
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
    QCOMPARE(pelko::platformLineEnd(lineEnd, *m_store), expected);
    // The same rule with the store's answer fetched beforehand as a separate value; both ways must
    // agree on every row.
    QCOMPARE(pelko::platformLineEnd(lineEnd, storeKeepsCrLf(*m_store)), expected);
}

void TestSchema::filterEmptyChoiceIsNone_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("line");
    const QString none = u"（なし）"_s;
    QTest::newRow("fresh store") << QStringList{} << QStringList{} << u">"_s << none;
    // The window reads these entries as empty texts, as listChoices() shows, but the filter must
    // turn them into the name for none.
    QTest::newRow("stored empty choices")
        << QStringList{u"Window/Mark="_s, u"Window/Line="_s} << QStringList{} << none << none;
    // An empty option counts as given: it replaces the stored "|" and "-" instead of falling back
    // to them.
    QTest::newRow("empty on the command line") << QStringList{u"Window/Mark=|"_s, u"Window/Line=-"_s}
                                               << QStringList{u"--mark="_s, u"--rule="_s} << none << none;
    // The option splits at its first "=", so "--rule==" asks for a rule line of "=".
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
    const QuoteOptions options = resolveQuoteOptions(parsed.arguments, *m_store).options;
    QCOMPARE(options.Mark, mark);
    QCOMPARE(options.Line, line);
    // Counts line ends to see whether rule lines were drawn: "a" alone is one line, and with a
    // rule above and below it is three.
    QCOMPARE(QuoteText(u"a"_s, options, PosixTextFileRules).count(u'\n'), line == u"（なし）"_s ? 1 : 3);
}

// Runs with a QCoreApplication only: the window's rows are checked as data, so no display is
// needed.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
