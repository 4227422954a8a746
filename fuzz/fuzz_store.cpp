// The settings store on any file: the input is written as Pelko.ini, the store reads it, the
// two lists are loaded as at start-up and every stored value is converted as its reader
// would. Nothing may crash, hang or grow without bound; a file the store cannot read must be
// kept aside unchanged; and what the store then saves must load again to the same lists and
// keep a text written through it unchanged. A read-only store on the file first must leave
// it and its folder exactly as they were, and load the same lists.

#include "fuzzinput.h"
#include "quoting/lineconversion.h"
#include "settings/settingslists.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

using namespace pelko;
using namespace pelko::fuzz;

// A value of the form "@Variant(...)" holds a QDataStream, whose counts and lengths Qt
// believes: a few bytes can declare a list of gigabytes. Qt asks for that much memory at once
// and takes a refusal as a broken stream; the C library refuses what the machine cannot give,
// and a request it grants stays untouched. AddressSanitizer would instead end the run, or
// write gigabytes of shadow memory for it. So requests above 1 GiB are refused here, as on a
// small machine; memory actually used stays limited by libFuzzer's -rss_limit_mb.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

const QString System = QStringLiteral("System");
const QString Window = QStringLiteral("Window");

QTemporaryDir &workFolder()
{
    // One folder per process, removed when the fuzzer ends normally.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pelko-fuzz-store-XXXXXX"));
    if (!folder.isValid())
        fail("cannot create a temporary folder");
    return folder;
}

// QSettings keeps every file it has read in memory and reads it again only when its size or
// modification time has changed, which two inputs of one size written within a moment would
// not show. Each version of the file gets a modification time of its own, so that a QSettings
// opened on it here reads what the disk holds. (The store does not need this: it compares
// what it reads.)
void makeLookNew(const QString &path)
{
    static qint64 version = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(946684800 + ++version, Qt::UTC),
                          QFileDevice::FileModificationTime))
        fail("cannot set the modification time of the settings file");
}

void writeFile(const QString &path, QByteArrayView contents)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(contents.data(), contents.size()) != contents.size())
            fail("cannot write a settings file");
    }
    makeLookNew(path);
}

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

void checkLoadedList(const std::optional<QStringList> &items)
{
    if (!items)
        return;
    check(!items->isEmpty() && items->front() == noneEntry(), "a loaded list starts with the none entry");
    check(items->size() <= 32768, "a loaded list holds at most the 16-bit count of items");
}

// Every value form, as the window and the filter read them; a value that converts must
// convert back to a text that reads as the same value.
void readValues(const SettingsStore &store)
{
    for (const QString &key : {QStringLiteral("LineWidth"), QStringLiteral("SpaceWidth"),
                               QStringLiteral("AddCheck"), QStringLiteral("MarksNo")}) {
        if (const auto number = parseIntegerText(store.ReadSetting(System, key, QString())))
            check(parseIntegerText(integerText(*number)) == number, "integer text round trip");
        (void)readUnboundedInteger(store, System, key, 40);
    }
    for (const QString &key : {QStringLiteral("Top"), QStringLiteral("Left")}) {
        if (const auto number = parseNumberText(store.ReadSetting(Window, key, QStringLiteral("0"))))
            check(parseNumberText(numberText(*number)) == number, "number text round trip");
    }
    if (const auto visible = parseBooleanText(store.ReadSetting(Window, QStringLiteral("Visible"), {})))
        check(parseBooleanText(booleanText(*visible)) == visible, "boolean text round trip");
    if (const auto tag = parseFlagText(store.ReadSetting(Window, QStringLiteral("Tag"), {})))
        check(parseFlagText(flagText(*tag)) == tag, "flag text round trip");
    for (int i = 0; i < 12; ++i)
        (void)store.ReadSetting(Window, QStringLiteral("TagData_%1").arg(i), QString());
}

// Whether QSettings itself loses a typed value of the file through a save of its own. A
// typed value written by hand ("@Variant(...)" holding a malformed string, say) may come back
// different, and the store then refuses to save over the file rather than change it. Texts
// are not excused: the store must keep every text a reader sees, whatever QSettings does.
bool qsettingsLosesATypedValue(QByteArrayView contents)
{
    // QSettings answers a second QSettings on a file it has just saved from memory; the saved
    // file is read under a name of its own.
    static int copies = 0;
    const QString written = workFolder().filePath(QStringLiteral("roundtrip.ini"));
    const QString reread = workFolder().filePath(QStringLiteral("reread-%1.ini").arg(++copies));
    writeFile(written, contents);
    const auto stored = [](const QVariant &value) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return bytes;
    };
    const auto isText = [](const QVariant &value) {
        const int type = value.typeId();
        return type == QMetaType::QString || type == QMetaType::QStringList ||
               type == QMetaType::QVariantList;
    };
    QMap<QString, QVariant> before;
    {
        QSettings settings(written, QSettings::IniFormat);
        for (const QString &key : settings.allKeys())
            before.insert(key, settings.value(key));
        settings.setValue(QStringLiteral("Fuzz/Touched"), 1);
    }
    QFile::remove(reread);
    if (!QFile::copy(written, reread))
        fail("cannot copy a settings file");
    bool lost = false;
    {
        QSettings settings(reread, QSettings::IniFormat);
        for (auto it = before.cbegin(); it != before.cend() && !lost; ++it)
            lost = !isText(it.value()) && stored(settings.value(it.key())) != stored(it.value());
    }
    QFile::remove(reread);
    return lost;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = workFolder().filePath(QStringLiteral("Pelko.ini"));
    writeFile(path, input);
    // A text that the program writes (a decoration text can be anything the user typed).
    const QString typed = utf16FromBytes(input);

    // As the filter reads the file: loading the lists may seed them, which only the store sees.
    std::optional<QStringList> readOnlyMarks, readOnlyLines;
    bool readOnlyProblem = false;
    {
        const QStringList entriesBefore = folderEntries(workFolder().path());
        const QDateTime modifiedBefore = QFileInfo(path).lastModified();
        const auto readOnly = SettingsStore::openReadOnly(path);
        readOnlyMarks = LoadQuoteMarks(*readOnly);
        readOnlyLines = LoadRuleLines(*readOnly);
        checkLoadedList(readOnlyMarks);
        checkLoadedList(readOnlyLines);
        readValues(*readOnly);
        readOnlyProblem = !readOnly->readProblem().isEmpty();
        check(readOnly->recoveredBrokenFile().isEmpty(), "a read-only store moves no file aside");
        QFile file(path);
        check(file.open(QIODevice::ReadOnly) && file.readAll() == input &&
                  QFileInfo(path).lastModified() == modifiedBefore,
              "a read-only store leaves the file as it was");
        check(folderEntries(workFolder().path()) == entriesBefore, "a read-only store makes no file");
    }

    std::optional<QStringList> marks, lines;
    bool saved = false;
    QString keptAside;
    {
        SettingsStore store(path);
        marks = LoadQuoteMarks(store);
        lines = LoadRuleLines(store);
        checkLoadedList(marks);
        checkLoadedList(lines);
        readValues(store);
        store.WriteSetting(Window, QStringLiteral("TagData_0"), typed);
        check(store.ReadSetting(Window, QStringLiteral("TagData_0"), QString()) == typed,
              "a written text reads back in the same run");
        saved = store.sync();
        keptAside = store.recoveredBrokenFile();
    }
    // Both read the file alike: the values of a good file, none of a broken one.
    check(readOnlyMarks == marks && readOnlyLines == lines, "a read-only store loads the same lists");
    check(readOnlyProblem == !keptAside.isEmpty(),
          "a read-only store tells of the file the other moves aside");
    if (!saved && qsettingsLosesATypedValue(input))
        return 0;
    check(saved, "the store saves into a writable folder");
    if (!keptAside.isEmpty()) {
        // A file the store cannot read is kept as it was, byte for byte.
        QFile broken(keptAside);
        check(broken.open(QIODevice::ReadOnly) && broken.readAll() == input,
              "a file that cannot be read is kept aside unchanged");
        broken.remove();
    }

    makeLookNew(path);
    SettingsStore store(path);
    check(store.recoveredBrokenFile().isEmpty(), "the store can read the file it saved");
    check(store.ReadSetting(Window, QStringLiteral("TagData_0"), QString()) == typed,
          "a written text reads back in the next run");
    check(LoadQuoteMarks(store) == marks, "the saved store loads the same quote marks");
    check(LoadRuleLines(store) == lines, "the saved store loads the same rule lines");
    return 0;
}
