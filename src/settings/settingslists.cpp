#include "settings/settingslists.h"

#include "settings/valueforms.h"

#include <algorithm>
#include <limits>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

const QString systemSection = u"System"_s;
const QString marksSection = u"Marks"_s;
const QString linesSection = u"Lines"_s;
const QString noneEntry = u"（なし）"_s;
const QString layoutVersion = u"1.3"_s;

void writeItems(SettingsStore &store, const QString &section, const QStringList &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        store.WriteSetting(section, IntegerText(int(i + 1)), items[i]);
}

// Keys 0 to the stored count, the none entry first.
std::optional<QStringList> loadItems(SettingsStore &store, const QString &section, const QString &countKey)
{
    const std::optional<qint16> count = ParseIntegerText(store.ReadSetting(systemSection, countKey, u"0"_s));
    if (!count)
        return std::nullopt;
    // A negative count would load nothing, not even the none entry that the window needs as
    // its first item; such a list is just the none entry. The index is an int so that the
    // largest count, 32767, ends the loop.
    const int last = std::max(int{*count}, 0);
    QStringList items;
    items.reserve(last + 1);
    for (int i = 0; i <= last; ++i)
        items.append(store.ReadSetting(section, IntegerText(i), QString()));
    return items;
}

void rewriteList(SettingsStore &store, const QString &section, const QString &countKey, QStringList items)
{
    // A count above the 16-bit range would not read back, and the next start could load no
    // list at all; keep the items that a count can hold.
    if (items.size() > std::numeric_limits<qint16>::max())
        items.resize(std::numeric_limits<qint16>::max());
    store.DeleteSection(section);
    store.WriteSetting(systemSection, countKey, IntegerText(int(items.size())));
    if (section == linesSection)
        store.WriteSetting(linesSection, u"0"_s, noneEntry);
    writeItems(store, section, items);
}

} // namespace

std::optional<QStringList> LoadQuoteMarks(SettingsStore &store)
{
    store.WriteSetting(marksSection, u"0"_s, noneEntry);
    // A count that was never written means a first start.
    if (store.ReadSetting(systemSection, u"MarksNo"_s, u"-1"_s) == u"-1") {
        writeItems(store, marksSection, {u">"_s, u">>"_s, u"》"_s, u"＞"_s, u"|"_s});
        store.WriteSetting(systemSection, u"MarksNo"_s, u"5"_s);
    }
    return loadItems(store, marksSection, u"MarksNo"_s);
}

std::optional<QStringList> LoadRuleLines(SettingsStore &store)
{
    store.WriteSetting(linesSection, u"0"_s, noneEntry);
    // A store of another layout (or none) gets the default rule lines; keys above the
    // defaults stay but are no longer counted.
    if (store.ReadSetting(systemSection, u"Version"_s, u"0"_s) != layoutVersion) {
        store.WriteSetting(systemSection, u"Version"_s, layoutVersion);
        writeItems(store, linesSection, {u"_"_s, u"-"_s, u"*"_s, u"="_s});
        store.WriteSetting(systemSection, u"LinesNo"_s, u"4"_s);
    }
    return loadItems(store, linesSection, u"LinesNo"_s);
}

void RewriteQuoteMarks(SettingsStore &store, const QStringList &items)
{
    rewriteList(store, marksSection, u"MarksNo"_s, items);
}

void RewriteRuleLines(SettingsStore &store, const QStringList &items)
{
    rewriteList(store, linesSection, u"LinesNo"_s, items);
}

} // namespace pelko
