#include "settings/qsettingsquirks.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::qsettingsquirks {

using namespace Qt::StringLiterals;

namespace {

bool isNormalKey(QStringView key)
{
    if (key.isEmpty())
        return true;
    if (key.front() == u'/' || key.back() == u'/')
        return false;
    for (qsizetype i = 1; i < key.size(); ++i) {
        if (key[i] == u'/' && key[i - 1] == u'/')
            return false;
    }
    return true;
}

} // namespace

// A key as QSettings files it: no leading, trailing or doubled slashes.
QString normalizedKey(const QString &key)
{
    if (isNormalKey(key))
        return key;
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QString entryPath(const QString &section, const QString &key)
{
    // Every reader asks for a section and a key of the settings table, whose path is normal.
    if (!section.isEmpty() && !key.isEmpty() && isNormalKey(section) && isNormalKey(key))
        return section + u'/' + key;
    return normalizedKey(section + u'/' + key);
}

namespace {

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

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
    case QMetaType::QByteArray: {
        // Read as the UTF-8 that QSettings saves a text in; other bytes hold no text.
        const QByteArray bytes = value.toByteArray();
        return isUtf8(bytes) ? QString::fromUtf8(bytes) : defaultValue;
    }
    default: {
        // A typed value gives its text, when it has one: a number does, a point does not, and
        // neither does an invalid date or an empty address, whose text is empty.
        QVariant converted = value;
        if (!converted.convert(QMetaType::fromType<QString>()))
            return defaultValue;
        const QString text = converted.toString();
        return text.isEmpty() ? defaultValue : text;
    }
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

namespace {

// QSettings reads only files, and it keeps what it read of one: a later QSettings on the same
// name gets that again for as long as the file's size and modification time seem unchanged,
// which a rewrite of the same size within one tick of a coarse clock does not show. Contents
// are therefore read through a copy under a name that no QSettings in this process has opened
// before, and what it gives back is what the copy holds. The copy is never the store's own file
// either: a second QSettings on that one would share the store's QSettings' changes. False
// when no copy can be made.
template<typename Use> bool readThroughCopy(const QByteArray &contents, Use &&use)
{
    static std::atomic<quint64> copies = 0;
    // QDir::tempPath() is empty when TMPDIR names no folder; the name would then be in the root.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        return false;
    // The process id and a count make the name new; no random part is needed, whose first use
    // costs a program that only reads its settings a good share of its start. A name that a
    // process before us left behind, or that somebody else took, is passed over.
    const QString stem =
        folder + u"/pelko-read-"_s + QString::number(QCoreApplication::applicationPid()) + u'-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stem + QString::number(++copies) + u".ini"_s;
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const struct Removal
        {
            const QByteArray &name;
            ~Removal() { ::unlink(name.constData()); }
        } removal{encoded};
        qsizetype written = 0;
        while (written < contents.size()) {
            const ssize_t count =
                ::write(fd, contents.constData() + written, size_t(contents.size() - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            written += count;
        }
        ::close(fd);
        if (written != contents.size())
            return false;
        QSettings settings(name, QSettings::IniFormat);
        use(settings);
        return true;
    }
    return false;
}

// The name under which QSettings can read the file behind a descriptor itself: the file that was
// opened, even when another program has put a new file in its place since (a save of the store
// renames one over it). Empty when there is no such name (no /proc) or when QSettings in this
// process has had it before: the names of descriptors come back once they are closed, and
// QSettings would then give what it kept of the first file (see readThroughCopy()).
QString freshDescriptorName(int descriptor, const struct stat &file)
{
    const QString name = u"/proc/self/fd/"_s + QString::number(descriptor);
    struct stat named = {};
    if (::stat(QFile::encodeName(name).constData(), &named) != 0 || named.st_dev != file.st_dev ||
        named.st_ino != file.st_ino)
        return QString();
    static QMutex mutex;
    static QList<int> given;
    const QMutexLocker locker(&mutex);
    if (given.contains(descriptor))
        return QString();
    given.append(descriptor);
    return name;
}

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file behind the descriptor holds `contents` and was not written since `before`.
bool stillHolds(int descriptor, const QByteArray &contents, const struct stat &before)
{
    struct stat now = {};
    if (::fstat(descriptor, &now) != 0 || now.st_size != before.st_size ||
        !sameTime(now.st_mtim, before.st_mtim) || !sameTime(now.st_ctim, before.st_ctim))
        return false;
    QByteArray held(contents.size() + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < held.size()) {
        const ssize_t count =
            ::pread(descriptor, held.data() + done, size_t(held.size() - done), off_t(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    return done == contents.size() && QByteArrayView(held).first(done) == contents;
}

// As readThroughCopy(), but QSettings reads the file that `contents` were read from, through
// the descriptor `source`, which saves writing a copy. It only counts when the file holds those
// very contents all along; false when it does not, or when QSettings cannot read it so (the
// caller then reads a copy; what `use` made of this reading is to be dropped).
template<typename Use> bool readInPlace(int source, const QByteArray &contents, Use &&use)
{
    struct stat before = {};
    // A file whose size does not tell its contents (as under /proc) is one QSettings would
    // read as empty.
    if (source < 0 || ::fstat(source, &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size != contents.size())
        return false;
    const QString name = freshDescriptorName(source, before);
    if (name.isEmpty())
        return false;
    QSettings settings(name, QSettings::IniFormat);
    use(settings);
    return settings.status() != QSettings::AccessError && stillHolds(source, contents, before);
}

// QSettings reads every line it can and drops the others at its next write. '#' comments and
// a byte order mark are such lines too, but they hold no setting, and a file edited by hand
// may well have them.
//
// A file is mostly checked this way right before its entries are read: when the check read the
// very contents that the entries come from, its reading is kept for that (QSettings reads the
// same bytes to the same entries), so that the file is parsed once, not twice.
struct KeptReading
{
    QByteArray contents;
    QMap<QString, QVariant> values;
};
thread_local std::optional<KeptReading> keptReading;

bool qsettingsReadsEveryLine(const QByteArray &original, int source)
{
    QByteArray contents = original;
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
    const bool asRead = contents == original;
    keptReading.reset();
    bool readsAll = true;
    const auto check = [&](QSettings &settings) {
        if (asRead)
            keptReading = KeptReading{original, entriesOf(settings)};
        else
            settings.allKeys();
        readsAll = settings.status() == QSettings::NoError;
    };
    // Only the file as it is can be read in place; one changed above needs a copy.
    if (!(asRead && readInPlace(source, contents, check)) && !readThroughCopy(contents, check)) {
        keptReading.reset();
        return true; // cannot tell; leave the file where it is
    }
    if (!readsAll)
        keptReading.reset();
    return readsAll;
}

// Whether the stored form of a value (with its escapes undone) holds a whole value where it is
// one of QSettings' typed forms. QSettings hands the bytes of "@Variant(...)" to QDataStream,
// the closing ")" included, and takes whatever comes out, of a stream cut short too; it keeps
// only the characters up to U+00FF of "@ByteArray(...)" and turns the others into "?".
bool typedFormIsWhole(const QString &stored)
{
    if (!stored.endsWith(u')'))
        return true; // read as the text it is
    const auto bytesOf = [](QStringView text, QByteArray *bytes) {
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; }))
            return false;
        *bytes = text.toLatin1();
        return true;
    };
    QByteArray bytes;
    if (stored.startsWith(u"@ByteArray("_s)) {
        if (!bytesOf(QStringView(stored).sliced(11).chopped(1), &bytes))
            return false;
        return isUtf8(bytes);
    }
    const bool dateTime = stored.startsWith(u"@DateTime("_s);
    if (!dateTime && !stored.startsWith(u"@Variant("_s))
        return true;
    if (!bytesOf(QStringView(stored).sliced(dateTime ? 10 : 9), &bytes))
        return false;
    QDataStream stream(bytes);
    stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
    QVariant value;
    stream >> value;
    // Of a whole value only the closing ")" is left.
    return stream.status() == QDataStream::Ok && stream.device()->pos() == bytes.size() - 1;
}

// QSettings keeps no trace of the text a typed value was read from. The file is read once more
// with every "@" replaced by a character it does not hold, so that no value is one of the typed
// forms: QSettings then gives the stored text of each, with its escapes undone.
QSet<QString> malformedTypedValues(const QByteArray &contents, const QMap<QString, QVariant> &values)
{
    QSet<QString> malformed;
    const QString text = QString::fromUtf8(contents);
    char16_t code = 0xe000; // the private use area
    while (code < 0xf8ff && text.contains(QChar(code)))
        ++code;
    const QString stand = QChar(code);
    if (text.contains(stand))
        return malformed; // cannot tell; QSettings' values are taken as they are
    QByteArray untyped = contents;
    untyped.replace('@', stand.toUtf8());
    readThroughCopy(untyped, [&](QSettings &settings) {
        for (const QString &key : settings.allKeys()) {
            const QVariant value = settings.value(key);
            if (value.typeId() != QMetaType::QString || !value.toString().startsWith(stand))
                continue;
            const QString original = QString(key).replace(stand, u"@"_s);
            if (values.contains(original) && !typedFormIsWhole(value.toString().replace(stand, u"@"_s)))
                malformed.insert(original);
        }
    });
    return malformed;
}

} // namespace

QString whyUnreadable(const QByteArray &contents, int source)
{
    if (contents.isEmpty())
        return QString();
    // NUL bytes: blocks of a file torn by a crash or a power loss, or a file saved as UTF-16.
    if (contents.contains('\0'))
        return u"Not a text file (it holds NUL bytes)"_s;
    // Another encoding, such as Shift_JIS from an editor: QSettings would read each such
    // character as U+FFFD and save that.
    if (!QByteArrayView(contents).isValidUtf8())
        return u"Not UTF-8 text"_s;
    if (!qsettingsReadsEveryLine(contents, source))
        return u"Not a settings file (a line is neither a section, a setting nor a comment)"_s;
    return QString();
}

bool cannotBeRead(const QByteArray &contents, int source)
{
    return !whyUnreadable(contents, source).isEmpty();
}

std::optional<FileEntries> readEntries(const QByteArray &contents)
{
    FileEntries entries;
    if (contents.isEmpty())
        return entries; // what QSettings reads of an empty file
    if (keptReading && keptReading->contents == contents) {
        entries.values = std::move(keptReading->values);
        keptReading.reset();
    } else if (!readThroughCopy(contents,
                                [&](QSettings &settings) { entries.values = entriesOf(settings); })) {
        return std::nullopt;
    }
    if (contents.contains('@'))
        entries.malformed = malformedTypedValues(contents, entries.values);
    return entries;
}

// A key that QSettings does not file in its normal form (only an edit by hand makes one:
// "foo\=1", "\foo=1", "a\\b=1") holds a value that no reader can reach, for QSettings looks
// every key up in its normal form, and it is not saved as it was read: "foo/" is saved as a
// line QSettings cannot read back, which would make the file look broken at the next start,
// and "/foo" comes back as "foo", a different entry. Such keys are dropped before a save.
// remove() cannot drop one alone: it takes the key in its normal form, every key under that
// one and, for "/", all keys; so everything is removed and the other keys are put back.
void dropUnsavableKeys(QSettings &settings, const QSet<QString> &alsoDrop)
{
    const QStringList keys = settings.allKeys();
    const auto unsavable = [&](const QString &key) {
        return normalizedKey(key) != key || alsoDrop.contains(key);
    };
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

// Every entry of a QSettings, in key order.
QMap<QString, QVariant> entriesOf(const QSettings &settings)
{
    QMap<QString, QVariant> entries;
    for (const QString &key : settings.allKeys())
        entries.insert(key, settings.value(key));
    return entries;
}

namespace {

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

} // namespace

bool sameEntries(const QMap<QString, QVariant> &a, const QMap<QString, QVariant> &b)
{
    return a.size() == b.size() && std::equal(a.keyValueBegin(), a.keyValueEnd(), b.keyValueBegin(),
                                              [](const auto &x, const auto &y) {
                                                  return x.first == y.first && sameValue(x.second, y.second);
                                              });
}

} // namespace pelko::qsettingsquirks
