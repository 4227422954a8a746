#pragma once

// What the store has to know of QSettings' INI files: which keys and texts it files as given,
// which files it reads whole, and how to save what it read without losing a value.

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

class QSettings;

namespace pelko::qsettingsquirks {

// A key as QSettings files it: no leading, trailing or doubled slashes.
QString normalizedKey(const QString &key);
QString entryPath(const QString &section, const QString &key);

// The text a reader sees in a stored value; defaultValue when it holds none, or when it is a
// typed value that gives no text.
QString textOf(const QVariant &value, const QString &defaultValue);

// Whether QSettings gives back a text written as a plain string unchanged.
bool survivesAsPlainText(const QString &text);

// Why the contents of a settings file cannot be read as settings (QSettings would lose or
// change some of it); empty when they can. `source`, when not -1, is a descriptor open on the
// regular file the contents were read from, which QSettings may then read itself instead of a
// copy of them.
QString whyUnreadable(const QByteArray &contents, int source = -1);
bool cannotBeRead(const QByteArray &contents, int source = -1);

// What QSettings reads from the contents of a settings file: every entry, and the keys whose
// stored value is a typed one ("@Variant(...)", "@ByteArray(...)") that is malformed, so that
// what QSettings makes of it is no value that was ever stored. nullopt when no QSettings could
// be made to read them.
struct FileEntries
{
    QMap<QString, QVariant> values;
    QSet<QString> malformed;
};
std::optional<FileEntries> readEntries(const QByteArray &contents);

// The two clean-ups of a save: keys QSettings would save as other keys go (and those of
// `alsoDrop`), and texts it would not read back as written are kept in the form of a rare text.
void dropUnsavableKeys(QSettings &settings, const QSet<QString> &alsoDrop = {});
void keepRareTextsWhole(QSettings &settings);

// Every entry of a QSettings, in key order, and whether two such sets hold the same values.
QMap<QString, QVariant> entriesOf(const QSettings &settings);
bool sameEntries(const QMap<QString, QVariant> &a, const QMap<QString, QVariant> &b);

} // namespace pelko::qsettingsquirks
