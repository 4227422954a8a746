#include "settings/settingsstore.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <optional>

namespace pelko {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString entryPath(const QString &section, const QString &key)
{
    return section + u'/' + key;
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
// between. QSettings takes a lock of its own ("<file>.lock") only around its write.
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

// Only while the store lock is held: no store holds QSettings' lock then, so one that is
// there was left by a killed writer, and QSettings would wait 30 seconds for it.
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

// A key that ends with '/' (only an edit by hand makes one: "foo/=1") is saved as "foo\=1",
// a line that QSettings cannot read back, which would make the file look broken at the next
// start. Such keys are dropped before a save. remove() cannot drop one alone: it takes the key
// without its slash, every key under that one and, for "/", all keys; so everything is
// removed and the other keys are put back.
void dropUnsavableKeys(QSettings &settings)
{
    const QStringList keys = settings.allKeys();
    if (std::none_of(keys.begin(), keys.end(), [](const QString &key) { return key.endsWith(u'/'); }))
        return;
    QList<std::pair<QString, QVariant>> kept;
    for (const QString &key : keys) {
        if (!key.endsWith(u'/'))
            kept.append({key, settings.value(key)});
    }
    settings.remove(QString());
    for (const auto &[key, value] : kept)
        settings.setValue(key, value);
}

// QSettings saves on its own at the next turn of the event loop after a change; this sends
// that save through the store, which takes more care than QSettings alone.
class DeferredSync : public QObject
{
public:
    explicit DeferredSync(SettingsStore &store)
        : m_store(store)
    {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        m_store.sync();
        return true;
    }

private:
    SettingsStore &m_store;
};

} // namespace

SettingsStore::SettingsStore()
    : SettingsStore(defaultFileName())
{}

SettingsStore::SettingsStore(const QString &iniFile)
    : m_seen(readFileState(iniFile))
{
    if (m_seen.readable && cannotBeRead(m_seen.contents)) {
        // Only under the lock: another store may have moved it and saved a good one meanwhile.
        QLockFile lock(storeLockName(iniFile));
        takeLock(lock);
        m_seen = readFileState(iniFile);
        if (keepAsideIfBroken(iniFile, m_seen))
            m_seen = readFileState(iniFile);
    }
    // Read after m_seen, so that QSettings never holds an older file than the store saw.
    m_settings = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    // The default, and the point: never write the file in place, where a crash would tear it.
    m_settings->setAtomicSyncRequired(true);
    m_deferredSync = std::make_unique<DeferredSync>(*this);
    m_settings->installEventFilter(m_deferredSync.get());
}

SettingsStore::~SettingsStore()
{
    sync();
}

QString SettingsStore::ReadSetting(const QString &section, const QString &key,
                                   const QString &defaultValue) const
{
    const QVariant value = m_settings->value(entryPath(section, key));
    if (!value.isValid())
        return defaultValue;
    // What WriteSetting stores comes back as a QString, or as the one-item list that carries a
    // rare text. Other types only appear in a file edited by hand: an unquoted comma makes
    // QSettings split the line into a list (as in a font list "MS Gothic, sans-serif"), and
    // "@Variant(...)" holds a typed value.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList: {
        // A text that plain INI cannot carry, as WriteSetting keeps it.
        const QVariantList wrapped = value.toList();
        if (wrapped.size() == 1 && wrapped.front().typeId() == QMetaType::QString)
            return wrapped.front().toString();
        return defaultValue;
    }
    case QMetaType::QStringList:
        return value.toStringList().join(u", "_s);
    default:
        return value.canConvert<QString>() ? value.toString() : defaultValue;
    }
}

void SettingsStore::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    // Rare texts go in a one-item list, which QSettings keeps as "@Variant(...)" with the UTF-16
    // code units as they are; everything else stays readable ("MarksNo=5").
    if (survivesAsPlainText(value))
        m_settings->setValue(entryPath(section, key), value);
    else
        m_settings->setValue(entryPath(section, key), QVariantList{value});
    m_unsaved = true;
}

void SettingsStore::DeleteSection(const QString &section)
{
    m_settings->remove(section);
    m_unsaved = true;
}

bool SettingsStore::sync()
{
    const QString file = fileName();
    // The locks live beside the file; QSettings would make the folder for its write anyway.
    if (m_unsaved)
        QDir().mkpath(QFileInfo(file).absolutePath());
    QLockFile lock(storeLockName(file));
    const bool locked = takeLock(lock);

    const FileState current = readFileState(file);
    if (current.readable != m_seen.readable || current.contents != m_seen.contents) {
        // Another program saved since this store last looked, or broke the file.
        if (!keepAsideIfBroken(file, current) && current.readable &&
            current.contents.size() == m_seen.contents.size() && current.modified == m_seen.modified) {
            // QSettings notices another program's save by the size and the time of the file
            // only. A save of the same size within the same tick of the file system's clock
            // (a whole second on some file systems) would look like the file QSettings read,
            // and its next save would put the old entries back. A time it has not seen makes
            // it read the file again; the save that follows sets the real time.
            QFile touched(file);
            if (touched.open(QIODevice::ReadOnly))
                touched.setFileTime(m_seen.modified.addSecs(-2), QFileDevice::FileModificationTime);
        }
    }
    if (locked)
        clearLeftSettingsLock(file);

    if (m_unsaved)
        dropUnsavableKeys(*m_settings);
    m_settings->sync();
    // QSettings keeps the first error it meets for as long as it lives, so m_settings cannot
    // tell this sync from an earlier one, nor a failed write from a '#' comment it could not
    // read. A second QSettings on the file shares the changes that are still unwritten, tries
    // them again as it opens, and reports on that alone.
    const bool saved = QSettings(file, QSettings::IniFormat).status() == QSettings::NoError;
    m_seen = readFileState(file);
    if (saved)
        m_unsaved = false;
    return saved;
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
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

// Moving the file needs the same rights on its folder as QSettings' save, which replaces it
// by a rename, so a broken file that cannot be moved cannot be overwritten either.
bool SettingsStore::keepAsideIfBroken(const QString &file, const FileState &state)
{
    if (!state.readable || !cannotBeRead(state.contents))
        return false;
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
