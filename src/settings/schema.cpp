#include "settings/schema.h"

#include "quoting/lineconversion.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"

#include <algorithm>

namespace pelko {

using namespace Qt::StringLiterals;

QStringList defaultQuoteMarks()
{
    return {u">"_s, u">>"_s, u"》"_s, u"＞"_s, u"|"_s};
}

QStringList defaultRuleLines()
{
    return {u"_"_s, u"-"_s, u"*"_s, u"="_s};
}

namespace {

// A text as a QString for the length of one call, without a copy.
QString borrowed(QStringView text)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), text.size());
}

} // namespace

QString readStoredText(const SettingsStore &store, const Setting &setting)
{
    return store.ReadSetting(borrowed(setting.section), borrowed(setting.key), setting.defaultValue());
}

QString readStoredText(const SettingsStore &store, const Setting &setting, std::size_t index)
{
    return store.ReadSetting(borrowed(setting.section), setting.keyName(index), setting.defaultValue());
}

void writeStoredText(SettingsStore &store, const Setting &setting, const QString &value)
{
    store.WriteSetting(setting.sectionName(), setting.keyName(), value);
}

void writeStoredText(SettingsStore &store, const Setting &setting, std::size_t index, const QString &value)
{
    store.WriteSetting(setting.sectionName(), setting.keyName(index), value);
}

qint16 defaultInteger(const Setting &setting)
{
    return parseIntegerText(setting.defaultValue()).value_or(0);
}

qint16 readInteger(const SettingsStore &store, const Setting &setting)
{
    const qint16 value =
        readUnboundedInteger(store, setting.sectionName(), setting.keyName(), defaultInteger(setting));
    if (value < setting.bounds.minimum || value > setting.bounds.maximum)
        return defaultInteger(setting);
    return value;
}

void writeInteger(SettingsStore &store, const Setting &setting, int value)
{
    writeStoredText(store, setting,
                    integerText(std::clamp(value, int{setting.bounds.minimum}, int{setting.bounds.maximum})));
}

QString readMarkChoice(const SettingsStore &store)
{
    const QString firstMark = store.ReadSetting(Settings::MarkItem.sectionName(),
                                                Settings::MarkItem.keyName(1), defaultQuoteMarks().first());
    return store.ReadSetting(Settings::Mark.sectionName(), Settings::Mark.keyName(), firstMark);
}

QString readLineChoice(const SettingsStore &store)
{
    const QString noLine =
        store.ReadSetting(Settings::LineItem.sectionName(), Settings::LineItem.keyName(0), noneEntry());
    return store.ReadSetting(Settings::Line.sectionName(), Settings::Line.keyName(), noLine);
}

} // namespace pelko
