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
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <functional>
#include <unistd.h>

namespace pelko {

using namespace Qt::StringLiterals;
using namespace qsettingsquirks;
using namespace settingsfile;
using namespace std::chrono_literals;

namespace {

// How long a save waits for another program's save to end. One takes milliseconds; a program
// that holds the lock longer has hung or been stopped, and is waited for again later rather
// than saved over. A save from the event loop waits less, so as not to hold the window up.
constexpr std::chrono::milliseconds syncLockWait = 2s;
constexpr std::chrono::milliseconds eventLoopLockWait = 100ms;
constexpr std::chrono::milliseconds retryInterval = 1s;

// Changes are saved on their own at the next turn of the event loop, as QSettings does it, and
// again from a timer while another program holds the lock.
class DeferredSync : public QObject
{
public:
    explicit DeferredSync(std::function<void()> run)
        : m_run(std::move(run))
    {}

    void retryLater()
    {
        if (m_retryTimer == 0 && QCoreApplication::instance())
            m_retryTimer = startTimer(retryInterval);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Timer && static_cast<QTimerEvent *>(event)->timerId() == m_retryTimer) {
            killTimer(m_retryTimer);
            m_retryTimer = 0;
        } else if (event->type() != QEvent::UpdateRequest) {
            return QObject::event(event);
        }
        m_run();
        return true;
    }

private:
    std::function<void()> m_run;
    int m_retryTimer = 0;
};

// `source`: the descriptor the state was read through, or -1.
bool looksBroken(const FileState &state, int source = -1)
{
    return state.tooLarge || (state.readable && cannotBeRead(state.contents, source));
}

struct ClosedAtEnd
{
    int fd = -1;
    ~ClosedAtEnd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The values of a file as it was read. When no copy of it can be made to read it from (no
// temporary folder), QSettings reads the file itself.
FileEntries entriesOfFile(const QString &file, const QByteArray &contents)
{
    if (std::optional<FileEntries> entries = readEntries(contents))
        return std::move(*entries);
    FileEntries entries;
    entries.values = entriesOf(QSettings(file, QSettings::IniFormat));
    return entries;
}

} // namespace

// What the stores on one file in one thread share: the file as they last read it, its values,
// and the changes not yet saved. A read-only store has one of its own.
struct SettingsStore::SharedFile
{
    QString file;
    bool taken = false; // the file was read once
    FileState seen;
    bool seenBroken = false;
    // The values of the file seen, while it is a regular file that was read.
    FileEntries entries;

    // Sections removed, then entries set: in that order they make the saved file. An entry
    // set before a removal that covers it is dropped by the removal.
    QStringList removedSections;
    QHash<QString, QVariant> values;
    // Saves that wrote pending changes to the file, whoever asked for them.
    quint64 changesSaved = 0;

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
        if (m_syncRequested || m_file->hasChanges())
            syncWaiting(eventLoopLockWait);
    }))
{
    const QString &file = m_file->file;
    ClosedAtEnd source;
    const FileState current = readFileState(file, &source.fd);
    if (looksBroken(current, source.fd)) {
        // Only under the lock: another store may have moved it and saved a good one meanwhile.
        QLockFile lock(storeLockName(file));
        const bool locked = takeLock(lock, syncLockWait);
        takeIn(readFileState(file), locked);
    } else {
        takeIn(current, false, false);
    }
}

SettingsStore::SettingsStore(const QString &iniFile, ReadOnly)
    : m_file(std::make_shared<SharedFile>())
    , m_readOnly(true)
{
    SharedFile &f = *m_file;
    f.file = QFileInfo(iniFile).absoluteFilePath();
    f.taken = true;
    ClosedAtEnd source;
    f.seen = readFileState(f.file, &source.fd);
    if (f.seen.readable) {
        // As the store that would move such a file aside: none of its values is read.
        if (const QString why = whyUnreadable(f.seen.contents, source.fd); !why.isEmpty()) {
            f.seen = FileState();
            f.seen.problem = why;
            return;
        }
        f.entries = entriesOfFile(f.file, f.seen.contents);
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
    if (m_file->removed(path) || m_file->entries.malformed.contains(path))
        return defaultValue;
    return textOf(m_file->entries.values.value(path), defaultValue);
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
    return syncWaiting(syncLockWait);
}

bool SettingsStore::syncWaiting(std::chrono::milliseconds lockWait)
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
    const bool locked = takeLock(lock, changes ? lockWait : 0ms);

    takeIn(readFileState(file), locked);
    if (!locked) {
        // Never saved without the lock: the program that holds it would then put its own file,
        // read before this save, in the place of this one. The changes wait for the next try.
        if (changes)
            static_cast<DeferredSync *>(m_deferredSync.get())->retryLater();
        return !changes;
    }
    clearLeftSettingsLock(file);
    if (!changes)
        return true;
    SaveFiles::removeLeftFiles(saveTarget(file));
    if (!save())
        return false;
    m_file->removedSections.clear();
    m_file->values.clear();
    ++m_file->changesSaved;
    return true;
}

// Takes in the file as it is now when it changed since the stores on it last read it: another
// program saved, or broke it. A broken file is kept aside, which needs the store lock.
void SettingsStore::takeIn(FileState current, bool locked, std::optional<bool> broken)
{
    SharedFile &f = *m_file;
    const bool changed = !f.taken || !current.sameFileAs(f.seen);
    if (!broken)
        broken = changed ? looksBroken(current) : f.seenBroken;
    f.seenBroken = *broken;
    if (*broken && locked && keepAside(f.file)) {
        current = readFileState(f.file);
        f.seenBroken = looksBroken(current);
    }
    if (f.taken && current.sameFileAs(f.seen)) {
        f.seen.problem = current.problem;
        return;
    }
    f.taken = true;
    f.seen = std::move(current);
    // Missing, unreadable or no regular file: no values.
    f.entries = f.seen.readable ? entriesOfFile(f.file, f.seen.contents) : FileEntries();
}

// Writes the file as it is now with the pending changes into a new file through QSettings,
// reads that back, and only when it holds every entry puts it in the file's place. QSettings
// saves through QSaveFile, and QSaveFile (Qt 6.4) does not notice when the last write of its
// buffer fails: on a full disk the new file is cut off and QSettings reports success. Only
// under the store lock, after takeIn().
bool SettingsStore::save()
{
    // Another store holds off while this one has the lock, but something else may have written
    // the file meanwhile (an editor, say); the save then starts again from what is there now.
    for (int attempt = 0; attempt < 5; ++attempt) {
        switch (saveOnce()) {
        case SaveResult::Saved:
            return true;
        case SaveResult::Failed:
            return false;
        case SaveResult::FileChanged:
            takeIn(readFileState(m_file->file), true);
            break;
        }
    }
    return false;
}

SettingsStore::SaveResult SettingsStore::saveOnce()
{
    SharedFile &f = *m_file;
    const QString target = saveTarget(f.file);
    const QFileInfo existing(target);
    // As QSettings and QSaveFile: a file that may not be written, or not be read (whose
    // entries the save could not keep), is not replaced.
    if (existing.exists() && (existing.isDir() || !existing.isWritable() || !f.seen.readable))
        return SaveResult::Failed;
    // Nor is one that cannot be read as settings and could not be kept aside.
    if (f.seenBroken)
        return SaveResult::Failed;

    // A malformed typed value reads as absent, and QSettings would save what it made of it
    // as a whole value of that type: it goes, unless it is being replaced.
    QSet<QString> malformed = f.entries.malformed;
    malformed.removeIf([&](const QString &key) { return f.values.contains(key); });
    SaveFiles files(target);
    const QString written = files.create(f.seen.contents);
    if (written.isEmpty())
        return SaveResult::Failed;
    QMap<QString, QVariant> expected;
    {
        QSettings out(written, QSettings::IniFormat);
        out.setAtomicSyncRequired(true);
        for (const QString &section : f.removedSections)
            out.remove(section);
        for (auto i = f.values.cbegin(); i != f.values.cend(); ++i)
            out.setValue(i.key(), i.value());
        dropUnsavableKeys(out, malformed);
        keepRareTextsWhole(out);
        out.sync();
        expected = entriesOf(out);
    }
    const QString checked = files.renameForCheck();
    if (checked.isEmpty())
        return SaveResult::Failed;
    // Read back as the next start will read it: a file too large to be read is no good either.
    FileState saved = readFileState(checked);
    if (!saved.readable || cannotBeRead(saved.contents))
        return SaveResult::Failed;
    std::optional<FileEntries> savedEntries = readEntries(saved.contents);
    if (!savedEntries || !sameEntries(savedEntries->values, expected))
        return SaveResult::Failed;

    if (!readFileState(f.file).sameFileAs(f.seen))
        return SaveResult::FileChanged;
    QFile result(checked);
    if (existing.exists())
        result.setPermissions(existing.permissions());
    if (!files.replace(target))
        return SaveResult::Failed;
    f.seen = std::move(saved);
    f.seenBroken = false;
    f.entries = std::move(*savedEntries);
    return SaveResult::Saved;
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

quint64 SettingsStore::changesSaved() const
{
    return m_file->changesSaved;
}

QString SettingsStore::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Pelko/Pelko.ini"_s;
}

} // namespace pelko
