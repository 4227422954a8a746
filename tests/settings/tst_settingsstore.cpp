#include "settings/qsettingsquirks.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"
#include "support/filebytes.h"
#include "support/nonregularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelko;
using pelko::test::fileBytes;
using pelko::test::writeBytes;
using namespace Qt::StringLiterals;

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void missingEntriesReadAsDefault();
    void readingWritesNothing();
    void emptyTextIsNotMissing();
    void lastWriteWins();
    void roundTripAcrossProcesses_data();
    void roundTripAcrossProcesses();
    void valueCannotAddEntries();
    void fileStaysPlainIni();
    void handEditedValues_data();
    void handEditedValues();
    void malformedTypedValueReadsAsAbsent_data();
    void malformedTypedValueReadsAsAbsent();
    void deleteSection();
    void deleteMissingSection();
    void deleteSectionsOneAfterAnother();
    void defaultFileFollowsXdgConfigHome();
    void syncReportsFailure();
    void readOnlyStoreReadsTheFileAsItStands_data();
    void readOnlyStoreReadsTheFileAsItStands();
    void readOnlyStoreKeepsWritesToItself();
    void notARegularFile_data();
    void notARegularFile();
    void failedReadIsNoEmptyFile();
    void everyOpenReadsTheFileAnew_data();
    void everyOpenReadsTheFileAnew();
    void entriesComeFromTheBytesChecked_data();
    void entriesComeFromTheBytesChecked();
};

namespace {

QByteArray toHex(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex();
}

QString fromHex(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

// Runs the helper program, which opens the store in a process of its own.
QByteArray runHelper(const QString &command, const QString &file, const QString &section, const QString &key,
                     const QString &text, int *exitCode = nullptr)
{
    QProcess helper;
    helper.start(QStringLiteral(PELKO_SETTINGS_HELPER),
                 {command, file, QString::fromLatin1(toHex(section)), QString::fromLatin1(toHex(key)),
                  QString::fromLatin1(toHex(text))});
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit) {
        qWarning("settings helper did not finish: %s", qPrintable(helper.errorString()));
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = helper.exitCode();
    return helper.readAllStandardOutput();
}

QString readInOtherProcess(const QString &file, const QString &section, const QString &key,
                           const QString &defaultValue, const QString &command = u"read"_s)
{
    int exitCode = -1;
    const QByteArray hex = runHelper(command, file, section, key, defaultValue, &exitCode);
    if (exitCode != 0)
        return u"<helper failed>"_s;
    return fromHex(hex);
}

bool writeInOtherProcess(const QString &file, const QString &section, const QString &key,
                         const QString &value)
{
    int exitCode = -1;
    runHelper(u"write"_s, file, section, key, value, &exitCode);
    return exitCode == 0;
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

QString chars(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

} // namespace

void TestSettingsStore::missingEntriesReadAsDefault()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);

    QCOMPARE(store.ReadSetting(u"Marks"_s, u"1"_s, u">"_s), u">"_s);
    QCOMPARE(store.ReadSetting(u"System"_s, u"LinesNo"_s, u"0"_s), u"0"_s);
    QCOMPARE(store.ReadSetting(u"System"_s, u"LinesNo"_s, QString()), QString());
    QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);
}

void TestSettingsStore::readingWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    {
        SettingsStore store(file);
        QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"-1"_s);
        QCOMPARE(store.ReadSetting(u"Window"_s, u"Visible"_s, u"True"_s), u"True"_s);
        QVERIFY(store.sync());
    }
    QVERIFY(!QFile::exists(file));

    // Nor does a default reach an existing file.
    QVERIFY(writeInOtherProcess(file, u"System"_s, u"AddCheck"_s, u"1"_s));
    {
        SettingsStore store(file);
        QCOMPARE(store.ReadSetting(u"System"_s, u"LineWidth"_s, u"40"_s), u"40"_s);
    }
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"LineWidth"_s, u"missing"_s), u"missing"_s);
}

void TestSettingsStore::emptyTextIsNotMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    {
        SettingsStore store(file);
        store.WriteSetting(u"Window"_s, u"Mark"_s, QString());
        QCOMPARE(store.ReadSetting(u"Window"_s, u"Mark"_s, u">"_s), QString());
    }
    QCOMPARE(readInOtherProcess(file, u"Window"_s, u"Mark"_s, u">"_s), QString());
}

void TestSettingsStore::lastWriteWins()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    SettingsStore store(file);
    store.WriteSetting(u"System"_s, u"LineWidth"_s, u"40"_s);
    store.WriteSetting(u"System"_s, u"LineWidth"_s, u"72"_s);
    QCOMPARE(store.ReadSetting(u"System"_s, u"LineWidth"_s, u"0"_s), u"72"_s);

    // Another store on the same file in this run sees the write before anything is synced,
    // and its own write is seen by the first one.
    SettingsStore other(file);
    QCOMPARE(other.ReadSetting(u"System"_s, u"LineWidth"_s, u"0"_s), u"72"_s);
    other.WriteSetting(u"System"_s, u"LineWidth"_s, u"80"_s);
    QCOMPARE(store.ReadSetting(u"System"_s, u"LineWidth"_s, u"0"_s), u"80"_s);
}

void TestSettingsStore::roundTripAcrossProcesses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("less-than") << u"<"_s;
    QTest::newRow("html") << u"<font color=\"#FF0000\" face='ＭＳ Ｐゴシック'>"_s;
    QTest::newRow("double quotes") << u"\"quoted\""_s;
    QTest::newRow("lone double quote") << u"\""_s;
    QTest::newRow("single quotes") << u"'s'"_s;
    QTest::newRow("none entry") << u"（なし）"_s;
    QTest::newRow("leading blanks") << u"  x"_s;
    QTest::newRow("trailing blanks") << u"x  "_s;
    QTest::newRow("blanks only") << u"   "_s;
    QTest::newRow("full-width spaces") << u"\u3000x\u3000"_s;
    QTest::newRow("comma") << u"a,b"_s;
    QTest::newRow("comma list") << u"MS Gothic, sans-serif"_s;
    QTest::newRow("lone comma") << u","_s;
    QTest::newRow("quoted comma list") << u"\"a,b\""_s;
    QTest::newRow("semicolon") << u"a;b"_s;
    QTest::newRow("semicolon first") << u";x"_s;
    QTest::newRow("equals") << u"a=b"_s;
    QTest::newRow("equals first") << u"=x"_s;
    QTest::newRow("at first") << u"@x"_s;
    QTest::newRow("lone at") << u"@"_s;
    QTest::newRow("two at") << u"@@x"_s;
    QTest::newRow("variant-like") << u"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"_s;
    QTest::newRow("byte-array-like") << u"@ByteArray(abc)"_s;
    QTest::newRow("invalid-like") << u"@Invalid()"_s;
    QTest::newRow("backslash") << u"a\\b"_s;
    QTest::newRow("trailing backslash") << u"a\\"_s;
    QTest::newRow("escape-like") << u"\\x41 \\n \\0 \\\""_s;
    QTest::newRow("hash first") << u"#x"_s;
    QTest::newRow("hash inside") << u"a # b"_s;
    QTest::newRow("LF") << u"a\nb"_s;
    QTest::newRow("CR") << u"a\rb"_s;
    QTest::newRow("CR LF") << u"a\r\nb"_s;
    QTest::newRow("line end last") << u"a\r\n"_s;
    QTest::newRow("tab") << u"a\tb"_s;
    QTest::newRow("tab only") << u"\t"_s;
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls.append(QChar(c));
    for (char16_t c = 0x7f; c < 0xa0; ++c)
        controls.append(QChar(c));
    QTest::newRow("control characters") << controls;
    QTest::newRow("hex digits after a control") << chars({0x01, u'9', u'F', 0x1f, u'a'});
    QTest::newRow("section-like") << u"[Window]"_s;
    QTest::newRow("Japanese") << u"日本語の「引用」です。ｶﾀｶﾅ"_s;
    QTest::newRow("outside the BMP") << u"😀𠮷"_s;
    QTest::newRow("byte order mark first") << chars({0xfeff, u'x'});
    QTest::newRow("byte order mark alone") << chars({0xfeff});
    QTest::newRow("byte order mark after a quote") << chars({u'"', 0xfeff});
    QTest::newRow("byte order mark after a control") << chars({0x01, 0xfeff, u' '});
    QTest::newRow("byte order mark inside") << chars({u'a', 0xfeff, u'b'});
    QTest::newRow("lone high surrogate") << chars({0xd800, u'x'});
    QTest::newRow("lone low surrogate") << chars({u'x', 0xdc00});
    QTest::newRow("surrogates reversed") << chars({0xdc00, 0xd800});
    QTest::newRow("noncharacters") << chars({0xfffe, 0xffff});
    QTest::newRow("empty") << QString();
    QTest::newRow("long mixed") << u"a, \"b\"; @c\r\n\t日本\\"_s.repeated(500);
}

void TestSettingsStore::roundTripAcrossProcesses()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // Written here (the store syncs when it goes), read in another process.
    const QString ours = dir.filePath(u"ours.ini"_s);
    {
        SettingsStore store(ours);
        store.WriteSetting(u"Window"_s, u"TagData_0"_s, text);
    }
    QCOMPARE(readInOtherProcess(ours, u"Window"_s, u"TagData_0"_s, u"<missing>"_s), text);

    // Written in another process, read here from a file this process has never opened.
    const QString theirs = dir.filePath(u"theirs.ini"_s);
    QVERIFY(writeInOtherProcess(theirs, u"Window"_s, u"TagData_0"_s, text));
    SettingsStore store(theirs);
    QCOMPARE(store.ReadSetting(u"Window"_s, u"TagData_0"_s, u"<missing>"_s), text);
}

void TestSettingsStore::valueCannotAddEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    {
        SettingsStore store(file);
        store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);
        store.WriteSetting(u"Window"_s, u"TagData_0"_s, u"x\n[System]\nMarksNo=9\nLinesNo=7"_s);
        store.WriteSetting(u"Window"_s, u"TagData_1"_s, u"y\r\nTagBR=1"_s);
    }
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"LinesNo"_s, u"0"_s), u"0"_s);
    QCOMPARE(readInOtherProcess(file, u"Window"_s, u"TagBR"_s, u"0"_s), u"0"_s);
}

void TestSettingsStore::fileStaysPlainIni()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    {
        SettingsStore store(file);
        store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);
        store.WriteSetting(u"System"_s, u"Version"_s, u"1.3"_s);
        store.WriteSetting(u"Marks"_s, u"0"_s, u"（なし）"_s);
        store.WriteSetting(u"Marks"_s, u"1"_s, u">"_s);
        store.WriteSetting(u"Window"_s, u"Visible"_s, u"True"_s);
    }
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(ini.readAll()).split(u'\n');
    for (const QString &line : {u"[System]"_s, u"MarksNo=5"_s, u"Version=1.3"_s, u"[Marks]"_s,
                                u"0=（なし）"_s, u"1=>"_s, u"[Window]"_s, u"Visible=True"_s}) {
        QVERIFY2(lines.contains(line), qPrintable(line));
    }
}

void TestSettingsStore::handEditedValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    // An unquoted comma makes a list of the parts; they come back joined.
    QTest::newRow("font list") << "MS Gothic, sans-serif"_ba << u"MS Gothic, sans-serif"_s;
    QTest::newRow("comma without blank") << "a,b"_ba << u"a, b"_s;
    QTest::newRow("quoted") << "\"  a, b  \""_ba << u"  a, b  "_s;
    QTest::newRow("plain") << "12"_ba << u"12"_s;
    QTest::newRow("Japanese") << "（なし）"_ba << u"（なし）"_s;
    QTest::newRow("typed value") << "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"_ba << u"5"_s;
    QTest::newRow("invalid value") << "@Invalid()"_ba << u"<default>"_s;
    // QSettings keeps these lists as variant lists, and a save may turn them into string lists.
    QTest::newRow("list with a NUL item") << "a,\\0b"_ba << u"a, "_s + QChar(0) + u"b"_s;
    QTest::newRow("list with an @ item") << "@Variabc,)x"_ba << u"@Variabc, )x"_s;
}

void TestSettingsStore::handEditedValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Window]\nTagData_4=" + line + "\nTagBR=1\n");
    ini.close();

    {
        SettingsStore store(file);
        QCOMPARE(store.ReadSetting(u"Window"_s, u"TagData_4"_s, u"<default>"_s), expected);
        QCOMPARE(store.ReadSetting(u"Window"_s, u"TagBR"_s, u"0"_s), u"1"_s);
        // A file edited by hand can still be saved, and keeps what its readers saw.
        store.WriteSetting(u"Window"_s, u"Tag"_s, u"1"_s);
        QVERIFY(store.sync());
    }
    SettingsStore reopened(file);
    QVERIFY(reopened.recoveredBrokenFile().isEmpty());
    QCOMPARE(reopened.ReadSetting(u"Window"_s, u"TagData_4"_s, u"<default>"_s), expected);
    QCOMPARE(reopened.ReadSetting(u"Window"_s, u"Tag"_s, u"0"_s), u"1"_s);
}

void TestSettingsStore::malformedTypedValueReadsAsAbsent_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    // QSettings makes something of a typed value cut short or followed by more bytes, and
    // gives no sign of it: an empty text, a zero, the ")" that ends the form read as a digit.
    QTest::newRow("text cut short") << "@Variant(\\0\\0\\0\\n\\0\\0\\0\\x10)"_ba << u"<default>"_s;
    QTest::newRow("text without its length") << "@Variant(\\0\\0\\0\\n\\0)"_ba << u"<default>"_s;
    QTest::newRow("number cut short") << "@Variant(\\0\\0\\0\\x2\\0\\0\\0)"_ba << u"<default>"_s;
    QTest::newRow("bytes after the value") << "@Variant(\\0\\0\\0\\x1\\0\\x1)"_ba << u"<default>"_s;
    QTest::newRow("address cut short") << "@Variant(\\0\\0\\0\\x11\\0\\0\\0\\0\\x4http)"_ba << u"<default>"_s;
    QTest::newRow("characters beyond bytes") << "@Variant(\\0\\0\\0\\x2\\0\\0\\0日)"_ba << u"<default>"_s;
    QTest::newRow("date cut short") << "@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0\\0\\0\\0)"_ba
                                    << u"<default>"_s;
    // Bytes are read as UTF-8; QSettings turns a character beyond U+00FF into "?".
    QTest::newRow("bytes not UTF-8") << "@ByteArray(\\xff\\xfe)"_ba << u"<default>"_s;
    QTest::newRow("bytes beyond Latin-1") << "@ByteArray(日本)"_ba << u"<default>"_s;
    QTest::newRow("a point") << "@Point(1 2)"_ba << u"<default>"_s;
    // Whole typed values keep their texts, an empty one too.
    QTest::newRow("whole number") << "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"_ba << u"5"_s;
    QTest::newRow("whole empty text") << "@Variant(\\0\\0\\0\\n\\0\\0\\0\\0)"_ba << QString();
    QTest::newRow("whole text") << "@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0>\\0>)"_ba << u">>"_s;
    QTest::newRow("UTF-8 bytes") << "@ByteArray(\\xe6\\x97\\xa5)"_ba << u"日"_s;
    QTest::newRow("empty bytes") << "@ByteArray()"_ba << QString();
    QTest::newRow("escaped at") << "@@Variant(\\0)"_ba << u"@Variant(\0)"_s;
}

// A stored value that gives no text reads as if it were not there, so that the reader's default
// applies (an empty mark instead of the default one would quote with nothing), in a read-write
// store and a read-only one alike, and still after a save.
void TestSettingsStore::malformedTypedValueReadsAsAbsent()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    // A key and a section with an "@" of their own, which the value's "@" must not be taken for.
    QVERIFY(writeBytes(file, "[Window]\nMark=" + line + "\nTag@=@@x\n[@Marks]\n1=>\n"));

    const auto readOnly = SettingsStore::openReadOnly(file);
    QCOMPARE(readOnly->ReadSetting(u"Window"_s, u"Mark"_s, u"<default>"_s), expected);
    QCOMPARE(readOnly->ReadSetting(u"Window"_s, u"Tag@"_s, u"<default>"_s), u"@x"_s);
    QCOMPARE(readOnly->readProblem(), QString());
    {
        SettingsStore store(file);
        QCOMPARE(store.ReadSetting(u"Window"_s, u"Mark"_s, u"<default>"_s), expected);
        QCOMPARE(store.ReadSetting(u"@Marks"_s, u"1"_s, u"<default>"_s), u">"_s);
        QCOMPARE(store.recoveredBrokenFile(), QString());
        store.WriteSetting(u"Window"_s, u"Top"_s, u"10"_s);
        QVERIFY(store.sync());
        QCOMPARE(store.ReadSetting(u"Window"_s, u"Mark"_s, u"<default>"_s), expected);
    }
    QCOMPARE(readInOtherProcess(file, u"Window"_s, u"Mark"_s, u"<default>"_s), expected);
    QCOMPARE(readInOtherProcess(file, u"Window"_s, u"Top"_s, u"<default>"_s), u"10"_s);
}

void TestSettingsStore::deleteSection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeInOtherProcess(file, u"Marks"_s, u"1"_s, u">"_s));
    QVERIFY(writeInOtherProcess(file, u"Marks"_s, u"2"_s, u">>"_s));
    QVERIFY(writeInOtherProcess(file, u"MarksOld"_s, u"1"_s, u"kept"_s));
    QVERIFY(writeInOtherProcess(file, u"System"_s, u"MarksNo"_s, u"2"_s));
    {
        SettingsStore store(file);
        store.DeleteSection(u"Marks"_s);
        QCOMPARE(store.ReadSetting(u"Marks"_s, u"1"_s, u"gone"_s), u"gone"_s);
        QCOMPARE(store.ReadSetting(u"Marks"_s, u"2"_s, u"gone"_s), u"gone"_s);
        QCOMPARE(store.ReadSetting(u"MarksOld"_s, u"1"_s, u"gone"_s), u"kept"_s);
        QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"2"_s);

        // The section can be filled again at once.
        store.WriteSetting(u"Marks"_s, u"1"_s, u"|"_s);
    }
    QCOMPARE(readInOtherProcess(file, u"Marks"_s, u"1"_s, u"gone"_s), u"|"_s);
    QCOMPARE(readInOtherProcess(file, u"Marks"_s, u"2"_s, u"gone"_s), u"gone"_s);
    QCOMPARE(readInOtherProcess(file, u"MarksOld"_s, u"1"_s, u"gone"_s), u"kept"_s);
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"MarksNo"_s, u"-1"_s), u"2"_s);
}

void TestSettingsStore::deleteMissingSection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        SettingsStore empty(dir.filePath(u"empty.ini"_s));
        empty.DeleteSection(u"Lines"_s);
        QVERIFY(empty.sync());
    }

    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeInOtherProcess(file, u"System"_s, u"LinesNo"_s, u"4"_s));
    {
        SettingsStore store(file);
        store.DeleteSection(u"Lines"_s);
        QCOMPARE(store.ReadSetting(u"Lines"_s, u"1"_s, u"none"_s), u"none"_s);
        QVERIFY(store.sync());
    }
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"LinesNo"_s, u"0"_s), u"4"_s);
}

// Lists are rewritten one after another before anything is saved; removing one section takes
// nothing of another, not the entries just written into it, nor a section whose name merely
// begins with the removed one.
void TestSettingsStore::deleteSectionsOneAfterAnother()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeInOtherProcess(file, u"Marks"_s, u"2"_s, u"old"_s));
    QVERIFY(writeInOtherProcess(file, u"MarksOld"_s, u"1"_s, u"kept"_s));
    {
        SettingsStore store(file);
        store.DeleteSection(u"Marks"_s);
        store.WriteSetting(u"Marks"_s, u"1"_s, u"new mark"_s);
        store.DeleteSection(u"Lines"_s);
        store.WriteSetting(u"Lines"_s, u"1"_s, u"new line"_s);
        store.DeleteSection(u"Mark"_s);
        QCOMPARE(store.ReadSetting(u"Marks"_s, u"1"_s, u"gone"_s), u"new mark"_s);
        QCOMPARE(store.ReadSetting(u"Marks"_s, u"2"_s, u"gone"_s), u"gone"_s);
        QCOMPARE(store.ReadSetting(u"MarksOld"_s, u"1"_s, u"gone"_s), u"kept"_s);
        QCOMPARE(store.ReadSetting(u"Lines"_s, u"1"_s, u"gone"_s), u"new line"_s);
        QVERIFY(store.sync());
    }
    QCOMPARE(readInOtherProcess(file, u"Marks"_s, u"1"_s, u"gone"_s), u"new mark"_s);
    QCOMPARE(readInOtherProcess(file, u"Marks"_s, u"2"_s, u"gone"_s), u"gone"_s);
    QCOMPARE(readInOtherProcess(file, u"MarksOld"_s, u"1"_s, u"gone"_s), u"kept"_s);
    QCOMPARE(readInOtherProcess(file, u"Lines"_s, u"1"_s, u"gone"_s), u"new line"_s);
}

void TestSettingsStore::defaultFileFollowsXdgConfigHome()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString expected = config.path() + u"/Pelko/Pelko.ini"_s;
    QCOMPARE(SettingsStore::defaultFileName(), expected);
    {
        SettingsStore store;
        QCOMPARE(store.fileName(), expected);
        store.WriteSetting(u"System"_s, u"Version"_s, u"1.3"_s);
        QVERIFY(store.sync());
    }
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(readInOtherProcess(expected, u"System"_s, u"Version"_s, u"0"_s), u"1.3"_s);
}

void TestSettingsStore::syncReportsFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder that cannot be made, even by root: its parent is a plain file.
    QFile blocker(dir.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SettingsStore store(dir.filePath(u"blocker/Pelko/Pelko.ini"_s));
    store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);
    QVERIFY(!store.sync());
    // What was written stays readable in this run.
    QCOMPARE(store.ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);
}

void TestSettingsStore::readOnlyStoreReadsTheFileAsItStands_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<bool>("problem");

    QTest::newRow("no file") << false << QByteArray() << u"<default>"_s << false;
    QTest::newRow("empty") << true << QByteArray() << u"<default>"_s << false;
    QTest::newRow("as the window writes it") << true << "[System]\nMarksNo=5\n"_ba << u"5"_s << false;
    QTest::newRow("edited by hand") << true << "\xef\xbb\xbf# mine\n[System]\nMarksNo = \"5\"\n"_ba << u"5"_s
                                    << false;
    QTest::newRow("comma list") << true << "[System]\nMarksNo=5, 6\n"_ba << u"5, 6"_s << false;
    // What the read-write store moves aside is not read at all, not even its good lines.
    QTest::newRow("a line that is not a setting")
        << true << "[System]\nMarksNo=5\n[Window\n"_ba << u"<default>"_s << true;
    QTest::newRow("Shift_JIS") << true << "[Marks]\n1=\x81\x84\n[System]\nMarksNo=5\n"_ba << u"<default>"_s
                               << true;
    QTest::newRow("NUL bytes") << true << QByteArray("[System]\nMarksNo=5\n\0\0", 21) << u"<default>"_s
                               << true;
    // Files beyond 1 MiB are not read at all; one of exactly that size still is.
    const QByteArray start = "[System]\nMarksNo=5\n[Window]\nTagData_0="_ba;
    const QByteArray mebibyte = start + QByteArray(1024 * 1024 - start.size() - 1, 'x') + "\n";
    QTest::newRow("1 MiB") << true << mebibyte << u"5"_s << false;
    QTest::newRow("1 MiB and a byte") << true << mebibyte + "\n" << u"<default>"_s << true;
}

// No lock, no copy, no save and no file moved aside: the folder is as it was, and so is the
// file, its time included.
void TestSettingsStore::readOnlyStoreReadsTheFileAsItStands()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    QFETCH(QString, marks);
    QFETCH(bool, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"Pelko"_s);
    const QString file = folder + u"/Pelko.ini"_s;
    if (exists) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(writeBytes(file, contents));
    }
    const QDateTime modified = QFileInfo(file).lastModified();
    const QStringList before = folderEntries(dir.path()) + folderEntries(folder);
    {
        const auto store = SettingsStore::openReadOnly(file);
        QVERIFY(store);
        QCOMPARE(store->fileName(), file);
        QCOMPARE(store->ReadSetting(u"System"_s, u"MarksNo"_s, u"<default>"_s), marks);
        QCOMPARE(!store->readProblem().isEmpty(), problem);
        QCOMPARE(store->recoveredBrokenFile(), QString());
        QVERIFY(store->sync());
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(folderEntries(dir.path()) + folderEntries(folder), before);
    QCOMPARE(QFileInfo::exists(file), exists);
    if (exists) {
        QCOMPARE(fileBytes(file), contents);
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    }
    // In another process, where no store of this one has read the file before.
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"MarksNo"_s, u"<default>"_s, u"read-only"_s), marks);
    QCOMPARE(folderEntries(dir.path()) + folderEntries(folder), before);
}

void TestSettingsStore::readOnlyStoreKeepsWritesToItself()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    const QByteArray contents = "[Marks]\n1=>\n[System]\nMarksNo=5\n"_ba;
    QVERIFY(writeBytes(file, contents));

    // The file as it stands: not the unsaved changes of the stores in this process.
    SettingsStore store(file);
    store.WriteSetting(u"System"_s, u"MarksNo"_s, u"9"_s);
    auto readOnly = SettingsStore::openReadOnly(file);
    QCOMPARE(readOnly->ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);

    readOnly->WriteSetting(u"System"_s, u"LinesNo"_s, u"4"_s);
    readOnly->DeleteSection(u"Marks"_s);
    QCOMPARE(readOnly->ReadSetting(u"System"_s, u"LinesNo"_s, u"0"_s), u"4"_s);
    QCOMPARE(readOnly->ReadSetting(u"Marks"_s, u"1"_s, u"gone"_s), u"gone"_s);
    QVERIFY(!readOnly->sync()); // the file does not hold its changes
    QCoreApplication::sendPostedEvents();

    // Nobody else sees them: not the other stores, not another read-only store.
    QCOMPARE(store.ReadSetting(u"System"_s, u"LinesNo"_s, u"0"_s), u"0"_s);
    QCOMPARE(store.ReadSetting(u"Marks"_s, u"1"_s, u"gone"_s), u">"_s);
    QCOMPARE(SettingsStore::openReadOnly(file)->ReadSetting(u"Marks"_s, u"1"_s, u"gone"_s), u">"_s);

    // Read once: a save made meanwhile does not change what it holds.
    QVERIFY(store.sync());
    QCOMPARE(readOnly->ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);
    const QByteArray saved = fileBytes(file);
    readOnly.reset();
    QCOMPARE(fileBytes(file), saved);
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"MarksNo"_s, u"-1"_s), u"9"_s);
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"LinesNo"_s, u"0"_s), u"0"_s);
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});
}

void TestSettingsStore::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readOnly");

    for (const bool readOnly : {false, true}) {
        const char *store = readOnly ? "read-only" : "read-write";
        for (const QString &kind : pelko::test::nonRegularFileKinds())
            QTest::addRow("%s, %s", qPrintable(kind), store) << kind << readOnly;
    }
}

// Opening a FIFO waits for a writer, which may never come: such a file, and any other that is
// not a regular file, is one that cannot be read. The store starts empty and says why.
void TestSettingsStore::notARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(!pelko::test::makeNonRegularFile(kind, file, dir.path()).isEmpty());

    // In another process first, which can be ended should it wait.
    QCOMPARE(readInOtherProcess(file, u"System"_s, u"MarksNo"_s, u"<default>"_s,
                                readOnly ? u"read-only"_s : u"read"_s),
             u"<default>"_s);

    std::unique_ptr<SettingsStore> store =
        readOnly ? SettingsStore::openReadOnly(file) : std::make_unique<SettingsStore>(file);
    QCOMPARE(store->ReadSetting(u"System"_s, u"MarksNo"_s, u"<default>"_s), u"<default>"_s);
    QCOMPARE(store->readProblem(),
             kind == u"folder" ? QString::fromLocal8Bit(std::strerror(EISDIR)) : u"Not a regular file"_s);
    QCOMPARE(store->recoveredBrokenFile(), QString());
}

// Reading /proc/self/mem from its start fails (EIO) after it opened as a regular file.
void TestSettingsStore::failedReadIsNoEmptyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    const QString failing = u"/proc/self/mem"_s;
    if (!QFileInfo(failing).isFile())
        QSKIP("no /proc/self/mem");
    QVERIFY(QFile::link(failing, file));
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));

    QCOMPARE(SettingsStore::openReadOnly(file)->readProblem(), ioError);
    SettingsStore store(file);
    QCOMPARE(store.readProblem(), ioError);
    store.WriteSetting(u"System"_s, u"MarksNo"_s, u"5"_s);
    QVERIFY(!store.sync());
    QCOMPARE(QFileInfo(file).symLinkTarget(), failing);
    QCOMPARE(folderEntries(dir.path()), QStringList{u"Pelko.ini"_s});
}

void TestSettingsStore::everyOpenReadsTheFileAnew_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readOnly");

    for (const bool readOnly : {false, true}) {
        const char *store = readOnly ? "read-only" : "read-write";
        for (const char *change : {"rewritten", "replaced", "another file"})
            QTest::addRow("%s, %s", change, store) << QString::fromLatin1(change) << readOnly;
    }
}

// One process opens a store, lets it go, and opens one again after the file changed: to the
// same size and with the same time stamp, so that only its contents tell. QSettings keeps what
// it read of a file name for the rest of the process; the second store must not get that.
void TestSettingsStore::everyOpenReadsTheFileAnew()
{
    QFETCH(QString, change);
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(u"Pelko.ini"_s);
    const QString other = dir.filePath(u"Other.ini"_s);
    QVERIFY(writeBytes(first, "[System]\nMarksNo=5\n"_ba));
    const QDateTime stamp = QFileInfo(first).lastModified();
    const auto open = [&](const QString &file) {
        return readOnly ? SettingsStore::openReadOnly(file) : std::make_unique<SettingsStore>(file);
    };
    QCOMPARE(open(first)->ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"5"_s);

    const QString second = change == u"another file" ? other : first;
    if (change == u"rewritten") {
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        QVERIFY(file.write("[System]\nMarksNo=6\n"_ba) == 19);
        file.close();
    } else {
        QVERIFY(writeBytes(other, "[System]\nMarksNo=6\n"_ba));
        if (change == u"replaced")
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(first).constData()),
                     0);
    }
    {
        QFile file(second);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QCOMPARE(QFileInfo(second).lastModified(), stamp);
    QCOMPARE(open(second)->ReadSetting(u"System"_s, u"MarksNo"_s, u"-1"_s), u"6"_s);
}

void TestSettingsStore::entriesComeFromTheBytesChecked_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("problem");
    QTest::addColumn<QString>("marks");

    const QByteArray good = "[System]\nMarksNo=5\n"_ba;
    const QByteArray broken = "[System]\nMarksNo=5\n[Window\n"_ba;
    for (const char *change : {"none", "replaced", "rewritten", "cut short"}) {
        QTest::addRow("good file, %s", change) << good << QString::fromLatin1(change) << false << u"5"_s;
        QTest::addRow("broken file, %s", change)
            << broken << QString::fromLatin1(change) << true << QString();
    }
    // With '#' comments the check reads a changed copy; the entries still come from the file.
    QTest::newRow("comment, replaced") << "# mine\n"_ba + good << u"replaced"_s << false << u"5"_s;
}

// The file is checked and its entries read from the bytes that were read, whatever another
// program does to the file in between: puts a new file in its place (as a save does), writes
// into it where it is or cuts it short.
void TestSettingsStore::entriesComeFromTheBytesChecked()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, change);
    QFETCH(bool, problem);
    QFETCH(QString, marks);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"Pelko.ini"_s);
    QVERIFY(writeBytes(file, contents));

    int read = -1;
    const settingsfile::FileState state = settingsfile::readFileState(file, &read);
    QVERIFY(state.readable);
    QVERIFY(read >= 0);
    // QSettings may read a file through the descriptor it was read from, under a name that a
    // descriptor number gives once in a process: each row gets a number no row had.
    static int nextNumber = 400;
    const int source = ::fcntl(read, F_DUPFD_CLOEXEC, nextNumber++);
    ::close(read);
    QVERIFY(source >= 0);
    nextNumber = source + 1;
    const struct Closing
    {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{source};
    QCOMPARE(state.contents, contents);

    // Of the same size, so that only the contents tell.
    QByteArray replacement = contents;
    replacement.replace("MarksNo=5", "MarksNo=7").replace("[Window\n", "[Window]");
    QCOMPARE(replacement.size(), contents.size());
    if (change == u"replaced") {
        const QString other = dir.filePath(u"new.ini"_s);
        QVERIFY(writeBytes(other, replacement));
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
    } else if (change == u"rewritten") {
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        QCOMPARE(out.write(replacement), replacement.size());
    } else if (change == u"cut short") {
        QVERIFY(QFile::resize(file, 9));
    }

    QCOMPARE(qsettingsquirks::whyUnreadable(state.contents, source).isEmpty(), !problem);
    if (problem)
        return;
    const std::optional<qsettingsquirks::FileEntries> entries = qsettingsquirks::readEntries(state.contents);
    QVERIFY(entries);
    QCOMPARE(entries->values.keys(), QStringList{u"System/MarksNo"_s});
    QCOMPARE(entries->values.value(u"System/MarksNo"_s).toString(), marks);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
