#include "settings/settingsstore.h"

#include "settings/qsettingsquirks.h"
#include "settings/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <functional>

namespace pelko {

using namespace Qt::StringLiterals;
using namespace qsettingsquirks;
using namespace settingsfile;

namespace {

// Changes are saved on their own at the next turn of the event loop, as QSettings does it.
class DeferredSync : public QObject
{
public:
    explicit DeferredSync(std::function<void()> run)
        : m_run(std::move(run))
    {}

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::event(event);
        m_run();
        return true;
    }

private:
    std::function<void()> m_run;
};

} // namespace

// What the stores on one file in one thread share: the file as they last read it, a QSettings
// that reads it (and never writes it, for it never holds a change), and the changes not yet
// saved. A read-only store has one of its own.
struct SettingsStore::SharedFile
{
    QString file;
    bool taken = false; // the file was read once
    FileState seen;
    bool seenBroken = false;
    // Made only for a file just read as a regular one; QSettings opens the file by its name.
    // Its values count only while the file seen is readable.
    std::unique_ptr<QSettings> reader;
    FileState parsed;                        // the file as the reader last read it
    QHash<QString, QVariant> readOnlyValues; // a read-only store's values of the file

    // Sections removed, then entries set: in that order they make the saved file. An entry
    // set before a removal that covers it is dropped by the removal.
    QStringList removedSections;
    QHash<QString, QVariant> values;

    bool hasChanges() const { return !removedSections.isEmpty() || !values.isEmpty(); }

    // As QSettings::remove(): a section covers the key of its name and every key under it,
    // and the empty name covers all.
    static bool covers(const QString &section, const QString &path)
    {
        return section.isEmpty() || path == section ||
               (path.startsWith(section) && path[section.size()] == u'/');
    }

    bool removed(const QString &path) const
    {
        return std::any_of(removedSections.begin(), removedSections.end(),
                           [&](const QString &section) { return covers(section, path); });
    }

    static std::shared_ptr<SharedFile> open(const QString &file)
    {
        thread_local QHash<QString, std::weak_ptr<SharedFile>> opened;
        opened.removeIf([](const auto &entry) { return entry.value().expired(); });
        std::weak_ptr<SharedFile> &slot = opened[file];
        if (std::shared_ptr<SharedFile> existing = slot.lock())
            return existing;
        auto created = std::make_shared<SharedFile>();
        created->file = file;
        slot = created;
        return created;
    }
};

SettingsStore::SettingsStore()
    : SettingsStore(defaultFileName())
{}

SettingsStore::SettingsStore(const QString &iniFile)
    : m_file(SharedFile::open(QFileInfo(iniFile).absoluteFilePath()))
    , m_deferredSync(std::make_unique<DeferredSync>([this] {
        if (m_syncRequested)
            sync();
    }))
{
    const QString &file = m_file->file;
    const FileState current = readFileState(file);
    if (current.readable && cannotBeRead(current.contents)) {
        // Only under the lock: another store may have moved it and saved a good one meanwhile.
        QLockFile lock(storeLockName(file));
        takeLock(lock);
        takeIn(readFileState(file));
    } else {
        takeIn(current, false);
    }
}

SettingsStore::SettingsStore(const QString &iniFile, ReadOnly)
    : m_file(std::make_shared<SharedFile>())
    , m_readOnly(true)
{
    SharedFile &f = *m_file;
    f.file = QFileInfo(iniFile).absoluteFilePath();
    f.taken = true;
    f.seen = readFileState(f.file);
    if (f.seen.readable) {
        // As the store that would move such a file aside: none of its values is read.
        if (const QString why = whyUnreadable(f.seen.contents); !why.isEmpty()) {
            f.seen = FileState();
            f.seen.problem = why;
            return;
        }
        // Stores in this process share what QSettings read of a file; this one keeps its own
        // copy of the values, which no later read of the file changes.
        const QSettings reader(f.file, QSettings::IniFormat);
        for (const QString &key : reader.allKeys())
            f.readOnlyValues.insert(key, reader.value(key));
    }
}

std::unique_ptr<SettingsStore> SettingsStore::openReadOnly(const QString &iniFile)
{
    return std::unique_ptr<SettingsStore>(new SettingsStore(iniFile, ReadOnly()));
}

SettingsStore::~SettingsStore()
{
    if (!m_readOnly && m_file->hasChanges())
        sync();
}

QString SettingsStore::ReadSetting(const QString &section, const QString &key,
                                   const QString &defaultValue) const
{
    const QString path = entryPath(section, key);
    const auto pending = m_file->values.constFind(path);
    if (pending != m_file->values.constEnd())
        return textOf(*pending, defaultValue);
    if (m_file->removed(path))
        return defaultValue;
    if (m_readOnly)
        return textOf(m_file->readOnlyValues.value(path), defaultValue);
    if (!m_file->seen.readable || !m_file->reader)
        return defaultValue;
    return textOf(m_file->reader->value(path), defaultValue);
}

void SettingsStore::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    const QString path = entryPath(section, key);
    if (path.isEmpty())
        return;
    // Rare texts go in a one-item list, which QSettings keeps as "@Variant(...)" with the UTF-16
    // code units as they are; everything else stays readable ("MarksNo=5").
    m_file->values.insert(path, survivesAsPlainText(value) ? QVariant(value) : QVariant(QVariantList{value}));
    requestSync();
}

void SettingsStore::DeleteSection(const QString &section)
{
    const QString name = normalizedKey(section);
    SharedFile &f = *m_file;
    if (!f.removedSections.contains(name))
        f.removedSections.append(name);
    f.values.removeIf([&](const auto &entry) { return SharedFile::covers(name, entry.key()); });
    requestSync();
}

void SettingsStore::requestSync()
{
    if (m_syncRequested || m_readOnly)
        return;
    m_syncRequested = true;
    QCoreApplication::postEvent(m_deferredSync.get(), new QEvent(QEvent::UpdateRequest));
}

bool SettingsStore::sync()
{
    m_syncRequested = false;
    if (m_readOnly)
        return !m_file->hasChanges();
    const QString file = m_file->file;
    const bool changes = m_file->hasChanges();
    // The locks live beside the file; the save would make the folder anyway.
    if (changes)
        QDir().mkpath(QFileInfo(file).absolutePath());
    QLockFile lock(storeLockName(file));
    const bool locked = takeLock(lock);

    takeIn(readFileState(file));
    if (locked)
        clearLeftSettingsLock(file);
    if (!changes)
        return true;
    if (locked)
        SaveFiles::removeLeftFiles(saveTarget(file));
    if (!save())
        return false;
    m_file->removedSections.clear();
    m_file->values.clear();
    takeIn(readFileState(file), false);
    return true;
}

// Takes in the file as it is now when it changed since the stores on it last read it: another
// program saved, or broke it. A broken file is kept aside; that needs the store lock.
void SettingsStore::takeIn(FileState current, std::optional<bool> broken)
{
    SharedFile &f = *m_file;
    const bool changed =
        !f.taken || current.readable != f.seen.readable || current.contents != f.seen.contents;
    if (!broken)
        broken = changed ? current.readable && cannotBeRead(current.contents) : f.seenBroken;
    f.seenBroken = *broken;
    if (*broken && keepAside(f.file)) {
        current = readFileState(f.file);
        f.seenBroken = current.readable && cannotBeRead(current.contents);
    }
    if (f.taken && current.readable == f.seen.readable && current.contents == f.seen.contents) {
        f.seen.problem = current.problem;
        return;
    }
    f.taken = true;
    if (!current.readable) {
        // Missing, unreadable or no regular file: no values, and the reader does not look.
        f.seen = current;
        return;
    }
    if (f.reader && current.contents != f.parsed.contents &&
        current.contents.size() == f.parsed.contents.size() && current.modified == f.parsed.modified) {
        // QSettings notices a new file by its size and time only. A save of the same size
        // within the same tick of the file system's clock (a whole second on some file systems)
        // would look like the file it read. A time it has not seen makes it read the file
        // again.
        const QDateTime earlier = f.parsed.modified.addSecs(-2);
        if (setModifiedTime(f.file, earlier))
            current.modified = earlier;
    }
    f.seen = current;
    f.parsed = current;
    if (f.reader)
        f.reader->sync();
    else
        f.reader = std::make_unique<QSettings>(f.file, QSettings::IniFormat);
}

// Writes the file as it is now with the pending changes into a new file through QSettings,
// reads that back, and only when it holds every entry puts it in the file's place. QSettings
// saves through QSaveFile, and QSaveFile (Qt 6.4) does not notice when the last write of its
// buffer fails: on a full disk the new file is cut off and QSettings reports success. Only
// under the store lock, after takeIn().
bool SettingsStore::save()
{
    const SharedFile &f = *m_file;
    const QString target = saveTarget(f.file);
    const QFileInfo existing(target);
    // As QSettings and QSaveFile: a file that may not be written, or not be read (whose
    // entries the save could not keep), is not replaced.
    if (existing.exists() && (existing.isDir() || !existing.isWritable() || !f.seen.readable))
        return false;
    // Nor is one that cannot be read as settings and could not be kept aside.
    if (f.seenBroken)
        return false;

    SaveFiles files(target);
    const QString written = files.create(f.seen.contents);
    if (written.isEmpty())
        return false;
    QMap<QString, QVariant> expected;
    {
        QSettings out(written, QSettings::IniFormat);
        out.setAtomicSyncRequired(true);
        for (const QString &section : f.removedSections)
            out.remove(section);
        for (auto i = f.values.cbegin(); i != f.values.cend(); ++i)
            out.setValue(i.key(), i.value());
        dropUnsavableKeys(out);
        keepRareTextsWhole(out);
        out.sync();
        expected = entriesOf(out);
    }
    const QString checked = files.renameForCheck();
    if (checked.isEmpty() || !sameEntries(entriesOf(QSettings(checked, QSettings::IniFormat)), expected))
        return false;

    QFile result(checked);
    if (existing.exists())
        result.setPermissions(existing.permissions());
    if (result.size() == f.seen.contents.size() &&
        result.fileTime(QFileDevice::FileModificationTime) == f.seen.modified) {
        // As in takeIn(): a time the stores' QSettings has not seen makes it read the file.
        if (result.open(QIODevice::ReadOnly))
            result.setFileTime(f.seen.modified.addSecs(-2), QFileDevice::FileModificationTime);
    }
    return files.replace(target);
}

QString SettingsStore::fileName() const
{
    return m_file->file;
}

QString SettingsStore::recoveredBrokenFile() const
{
    return m_recoveredBrokenFile;
}

QString SettingsStore::readProblem() const
{
    return m_file->seen.problem;
}

// Moving the file needs the same rights on its folder as a save, which replaces it by a
// rename, so a broken file that cannot be moved cannot be overwritten either.
bool SettingsStore::keepAside(const QString &file)
{
    const QString target = brokenFileName(file);
    if (!QFile::rename(file, target))
        return false;
    m_recoveredBrokenFile = target;
    return true;
}

QString SettingsStore::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Pelko/Pelko.ini"_s;
}

} // namespace pelko
