#include "settings/settingslists.h"

#include "quoting/lineconversion.h"
#include "settings/schema.h"
#include "settings/valueforms.h"

#include <algorithm>
#include <limits>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// What the first-start test reads for a count that was never written.
const QString neverWritten = u"-1"_s;

void writeItems(SettingsStore &store, const Setting &item, const QStringList &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        writeStoredText(store, item, std::size_t(i + 1), items[i]);
}

// Keys 0 to the stored count, the none entry first.
std::optional<QStringList> loadItems(SettingsStore &store, const Setting &item, const Setting &count)
{
    const std::optional<qint16> stored = parseIntegerText(readStoredText(store, count));
    if (!stored)
        return std::nullopt;
    // A negative count would load nothing, not even the none entry that the window needs as
    // its first item; such a list is just the none entry. The index is an int so that the
    // largest count, 32767, ends the loop.
    const int last = std::max(int{*stored}, 0);
    QStringList items;
    items.reserve(last + 1);
    for (int i = 0; i <= last; ++i)
        items.append(readStoredText(store, item, std::size_t(i)));
    return items;
}

void rewriteList(SettingsStore &store, const Setting &item, const Setting &count, QStringList items)
{
    // A count above the 16-bit range would not read back, and the next start could load no
    // list at all; keep the items that a count can hold.
    if (items.size() > std::numeric_limits<qint16>::max())
        items.resize(std::numeric_limits<qint16>::max());
    store.DeleteSection(item.sectionName());
    writeInteger(store, count, int(items.size()));
    if (item.section == Settings::LineItem.section)
        writeStoredText(store, item, 0, noneEntry());
    writeItems(store, item, items);
}

} // namespace

std::optional<QStringList> LoadQuoteMarks(SettingsStore &store)
{
    using namespace Settings;
    writeStoredText(store, MarkItem, 0, noneEntry());
    // A count that was never written means a first start.
    if (store.ReadSetting(MarksNo.sectionName(), MarksNo.keyName(), neverWritten) == neverWritten) {
        const QStringList marks = defaultQuoteMarks();
        writeItems(store, MarkItem, marks);
        writeInteger(store, MarksNo, int(marks.size()));
    }
    return loadItems(store, MarkItem, MarksNo);
}

std::optional<QStringList> LoadRuleLines(SettingsStore &store)
{
    using namespace Settings;
    writeStoredText(store, LineItem, 0, noneEntry());
    // A store of another layout (or none) gets the default rule lines; keys above the
    // defaults stay but are no longer counted.
    if (readStoredText(store, Version) != LayoutVersion) {
        writeStoredText(store, Version, LayoutVersion.toString());
        const QStringList lines = defaultRuleLines();
        writeItems(store, LineItem, lines);
        writeInteger(store, LinesNo, int(lines.size()));
    }
    return loadItems(store, LineItem, LinesNo);
}

void RewriteQuoteMarks(SettingsStore &store, const QStringList &items)
{
    rewriteList(store, Settings::MarkItem, Settings::MarksNo, items);
}

void RewriteRuleLines(SettingsStore &store, const QStringList &items)
{
    rewriteList(store, Settings::LineItem, Settings::LinesNo, items);
}

} // namespace pelko
