#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace pelko {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A key as QSettings files it: no leading, trailing or doubled slashes.
QString normalizedKey(const QString &key)
{
    if (!key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(u"//"))
        return key;
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QString entryPath(const QString &section, const QString &key)
{
    return normalizedKey(section + u'/' + key);
}

// The text of a stored value. What WriteSetting stores comes back as a QString, or as the
// one-item list that carries a rare text. Other types only appear in a file edited by hand: an
// unquoted comma makes QSettings split the line into a list (as in a font list "MS Gothic,
// sans-serif"), and "@Variant(...)" holds a typed value.
QString textOf(const QVariant &value, const QString &defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList: {
        // One text is how WriteSetting keeps a rare text. Several texts are a hand-written
        // comma list that QSettings keeps as a variant list when an item holds NUL or
        // starts with "@": read it like the string list it is otherwise.
        const QVariantList items = value.toList();
        if (items.isEmpty())
            return defaultValue;
        QStringList texts;
        for (const QVariant &item : items) {
            if (item.typeId() != QMetaType::QString)
                return defaultValue;
            texts.append(item.toString());
        }
        return texts.join(u", "_s);
    }
    case QMetaType::QStringList: {
        // An empty list holds no text; QSettings itself saves it as no value at all.
        const QStringList texts = value.toStringList();
        return texts.isEmpty() ? defaultValue : texts.join(u", "_s);
    }
    default:
        return value.canConvert<QString>() ? value.toString() : defaultValue;
    }
}

// QSettings writes a text as UTF-8 and decodes it in pieces: a U+FEFF at the start of a piece
// is taken for a byte order mark and dropped, and an unpaired surrogate has no UTF-8 form.
bool survivesAsPlainText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::ByteOrderMark || c.isLowSurrogate())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        }
    }
    return true;
}

// Held by a store while it looks at the file and saves it, so that no other store saves in
// between. QSettings takes a lock of its own ("<file>.lock") only around its write, and the
// store's QSettings write only the store's new files, never the file itself.
QString storeLockName(const QString &file)
{
    return file + u".store.lock"_s;
}

QString settingsLockName(const QString &file)
{
    return file + u".lock"_s;
}

// A writer killed between creating its lock file and writing its process id into it leaves a
// lock that QLockFile, by default, takes for a live one for 30 seconds. A live holder flocks
// its lock file right after creating it, and QLockFile removes a stale lock only when it gets
// that flock, so a short stale time cannot take the lock from a live holder; it only has to
// outlast the moment between creating the file and flocking it.
bool takeLock(QLockFile &lock)
{
    lock.setStaleLockTime(100ms);
    return lock.tryLock(10s);
}

// Only while the store lock is held. QSettings' lock on the file itself is taken only by a
// program that saves the file through QSettings alone (as this one did before); one that is
// there was left by such a writer when it was killed, and would stay for good.
void clearLeftSettingsLock(const QString &file)
{
    const QString name = settingsLockName(file);
    if (!QFileInfo::exists(name))
        return;
    QLockFile left(name);
    if (takeLock(left))
        left.unlock();
}

// QSettings reads every line it can and drops the others at its next write. '#' comments and
// a byte order mark are such lines too, but they hold no setting, and a file edited by hand
// may well have them.
bool qsettingsReadsEveryLine(QByteArray contents)
{
    if (contents.startsWith("\xef\xbb\xbf"))
        contents.remove(0, 3);
    bool lineStart = true;
    for (char &c : contents) {
        if (c == '\n' || c == '\r') {
            lineStart = true;
        } else if (lineStart && c != ' ' && c != '\t') {
            if (c == '#')
                c = ';';
            lineStart = false;
        }
    }
    // QSettings only reads files, and this one must not be the store's own: a second QSettings
    // on that file would share the store's unsaved changes and save them.
    std::optional<QSettings> settings;
    {
        QTemporaryFile copy(QDir::tempPath() + u"/pelko-check-XXXXXX.ini"_s);
        if (!copy.open() || copy.write(contents) != contents.size() || !copy.flush())
            return true; // cannot tell; leave the file where it is
        // QSettings reads the whole file as it opens, so the copy can go at once.
        settings.emplace(copy.fileName(), QSettings::IniFormat);
    }
    settings->allKeys();
    return settings->status() == QSettings::NoError;
}

bool cannotBeRead(const QByteArray &contents)
{
    if (contents.isEmpty())
        return false;
    // NUL bytes: blocks of a file torn by a crash or a power loss, or a file saved as UTF-16.
    if (contents.contains('\0'))
        return true;
    // Another encoding, such as Shift_JIS from an editor: QSettings would read each such
    // character as U+FFFD and save that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(contents);
    if (utf8.hasError())
        return true;
    return !qsettingsReadsEveryLine(contents);
}

// The first free one of "<file>.broken", "<file>.broken-<time>", "<file>.broken-<time>-2", ...
QString brokenFileName(const QString &file)
{
    const QString plain = file + u".broken"_s;
    if (!QFileInfo(plain).exists() && !QFileInfo(plain).isSymLink())
        return plain;
    const QString stamped = plain + u'-' + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString name = stamped;
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = stamped + u'-' + QString::number(n);
    return name;
}

// A key that QSettings does not file in its normal form (only an edit by hand makes one:
// "foo\=1", "\foo=1", "a\\b=1") holds a value that no reader can reach, for QSettings looks
// every key up in its normal form, and it is not saved as it was read: "foo/" is saved as a
// line QSettings cannot read back, which would make the file look broken at the next start,
// and "/foo" comes back as "foo", a different entry. Such keys are dropped before a save.
// remove() cannot drop one alone: it takes the key in its normal form, every key under that
// one and, for "/", all keys; so everything is removed and the other keys are put back.
void dropUnsavableKeys(QSettings &settings)
{
    const QStringList keys = settings.allKeys();
    const auto unsavable = [](const QString &key) { return normalizedKey(key) != key; };
    if (std::none_of(keys.begin(), keys.end(), unsavable))
        return;
    QList<std::pair<QString, QVariant>> kept;
    for (const QString &key : keys) {
        if (!unsavable(key))
            kept.append({key, settings.value(key)});
    }
    settings.remove(QString());
    for (const auto &[key, value] : kept)
        settings.setValue(key, value);
}

// A text already in the file that QSettings would not write back as it read it (a byte order
// mark inside it, after an escaped control character, say: QSettings drops it when it reads
// the saved file) is saved in the form WriteSetting gives a rare text, with the text that
// readers see. Comma lists are read as their joined text, so they keep that too. Runs after
// dropUnsavableKeys(), so every key is in its normal form.
void keepRareTextsWhole(QSettings &settings)
{
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        QStringList texts;
        if (value.typeId() == QMetaType::QString) {
            texts.append(value.toString());
        } else if (value.typeId() == QMetaType::QStringList) {
            texts = value.toStringList();
        } else if (value.typeId() == QMetaType::QVariantList && value.toList().size() > 1) {
            // A list with other items reads as no text at all; it stays as it is.
            for (const QVariant &item : value.toList()) {
                if (item.typeId() != QMetaType::QString) {
                    texts.clear();
                    break;
                }
                texts.append(item.toString());
            }
        }
        if (!std::all_of(texts.begin(), texts.end(), survivesAsPlainText))
            settings.setValue(key, QVariantList{textOf(value, QString())});
    }
}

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

// Every entry of a QSettings, in key order.
QMap<QString, QVariant> entriesOf(const QSettings &settings)
{
    QMap<QString, QVariant> entries;
    for (const QString &key : settings.allKeys())
        entries.insert(key, settings.value(key));
    return entries;
}

// A typed value from a file edited by hand may not equal itself (a float NaN); its stored form
// still tells whether it came back whole.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a == b)
        return true;
    // Readers see a value only as its text. A comma list edited by hand may come back from
    // QSettings as the other kind of list (an item with NUL, or one starting with "@"),
    // with the same text.
    // A value no reader can use (a malformed typed value) reads as the default either way.
    const QString unreadable = QStringLiteral("\uFFFF(unreadable)");
    if (textOf(a, unreadable) == textOf(b, unreadable))
        return true;
    if (a.metaType() != b.metaType())
        return false;
    const auto stored = [](const QVariant &value) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return bytes;
    };
    return stored(a) == stored(b);
}

bool sameEntries(const QMap<QString, QVariant> &a, const QMap<QString, QVariant> &b)
{
    return a.size() == b.size() && std::equal(a.keyValueBegin(), a.keyValueEnd(), b.keyValueBegin(),
                                              [](const auto &x, const auto &y) {
                                                  return x.first == y.first && sameValue(x.second, y.second);
                                              });
}

// The file a save replaces. Like QSaveFile, a save replaces the file a link points to and
// leaves the link as it is.
QString saveTarget(const QString &file)
{
    QFileInfo target(file);
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    return target.isSymLink() ? file : target.filePath();
}

// The files of one save, beside the file it replaces, all named "<file>.save-<pid>-<n>...":
// the new file as QSettings writes it, then under a second name for the read-back. A name is
// never used twice in one process, so no QSettings in it has seen the file before (QSettings
// keeps what it read of a file and trusts it while the size and time of the file stay). What
// is left when the save ends is removed; a killed writer's files are removed by the next save.
class SaveFiles
{
public:
    explicit SaveFiles(const QString &target)
        : m_prefix(target + u".save-"_s)
    {}
    ~SaveFiles()
    {
        for (const QString &name : {m_written, m_checked}) {
            if (!name.isEmpty())
                QFile::remove(name);
        }
    }
    SaveFiles(const SaveFiles &) = delete;
    SaveFiles &operator=(const SaveFiles &) = delete;

    // A new file holding `contents`, every write checked; empty when it cannot be made.
    QString create(const QByteArray &contents)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = m_prefix + QString::number(QCoreApplication::applicationPid()) + u'-' +
                                 QString::number(++s_count);
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (file.error() == QFileDevice::OpenError && QFileInfo::exists(name))
                    continue; // a killed writer's file, while the lock could not be had
                return QString();
            }
            m_written = name;
            if (file.write(contents) != contents.size() || !file.flush())
                return QString();
            file.close();
            return file.error() == QFileDevice::NoError ? name : QString();
        }
        return QString();
    }

    // The written file under its second name.
    QString renameForCheck()
    {
        const QString name = m_written + u"-check"_s;
        if (!QFile::rename(m_written, name))
            return QString();
        m_written.clear();
        m_checked = name;
        return name;
    }

    // Puts the checked file in the target's place; true when it is there.
    bool replace(const QString &target)
    {
        if (std::rename(QFile::encodeName(m_checked).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        m_checked.clear();
        return true;
    }

    // Only while the store lock is held: no other store is saving then.
    static void removeLeftFiles(const QString &target)
    {
        const QFileInfo info(target);
        const QString prefix = info.fileName() + u".save-"_s;
        QDir folder = info.dir();
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            if (name.startsWith(prefix))
                folder.remove(name);
        }
    }

private:
    static inline std::atomic<quint64> s_count = 0;
    QString m_prefix;
    QString m_written;
    QString m_checked;
};

} // namespace

// What the stores on one file in one thread share: the file as they last read it, a QSettings
// that reads it (and never writes it, for it never holds a change), and the changes not yet
// saved.
struct SettingsStore::SharedFile
{
    QString file;
    std::unique_ptr<QSettings> reader;
    FileState seen;
    bool seenBroken = false;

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

SettingsStore::~SettingsStore()
{
    if (m_file->hasChanges())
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
    if (m_syncRequested)
        return;
    m_syncRequested = true;
    QCoreApplication::postEvent(m_deferredSync.get(), new QEvent(QEvent::UpdateRequest));
}

bool SettingsStore::sync()
{
    m_syncRequested = false;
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
        !f.reader || current.readable != f.seen.readable || current.contents != f.seen.contents;
    if (!broken)
        broken = changed ? current.readable && cannotBeRead(current.contents) : f.seenBroken;
    f.seenBroken = *broken;
    if (*broken && keepAside(f.file)) {
        current = readFileState(f.file);
        f.seenBroken = current.readable && cannotBeRead(current.contents);
    }
    if (f.reader && current.readable == f.seen.readable && current.contents == f.seen.contents)
        return;
    if (f.reader && current.readable && current.contents.size() == f.seen.contents.size() &&
        current.modified == f.seen.modified) {
        // QSettings notices a new file by its size and time only. A save of the same size
        // within the same tick of the file system's clock (a whole second on some file systems)
        // would look like the file it read. A time it has not seen makes it read the file
        // again.
        QFile touched(f.file);
        const QDateTime earlier = f.seen.modified.addSecs(-2);
        if (touched.open(QIODevice::ReadOnly) &&
            touched.setFileTime(earlier, QFileDevice::FileModificationTime))
            current.modified = earlier;
    }
    f.seen = current;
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

SettingsStore::FileState SettingsStore::readFileState(const QString &file)
{
    FileState state;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return state;
    state.readable = true;
    state.contents = in.readAll();
    state.modified = in.fileTime(QFileDevice::FileModificationTime);
    return state;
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
