#pragma once

// Store entries written the way the tests spell them: "Section/Key=value", the section up to
// the first "/", the key up to the first "=", the value the rest (it may hold further "=" and
// "/"). Header-only, so that the tests of the core alone can use it too.

#include "settings/settingsstore.h"

#include <QString>
#include <QStringList>

namespace pelko::test {

struct StoreEntry
{
    QString section;
    QString key;
    QString value;
};

inline StoreEntry parseStoreEntry(const QString &entry)
{
    const qsizetype slash = entry.indexOf(u'/');
    const qsizetype equals = entry.indexOf(u'=');
    return {entry.left(slash), entry.mid(slash + 1, equals - slash - 1), entry.mid(equals + 1)};
}

inline void writeStoreEntries(SettingsStore &store, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const StoreEntry parsed = parseStoreEntry(entry);
        store.WriteSetting(parsed.section, parsed.key, parsed.value);
    }
}

} // namespace pelko::test
