/*
 * Turns the stored texts of the main window's quote choices into typed members, and words a
 * message for a text that does not convert. readQuoteChoices walks the binding table and passes
 * each key that fills a member to readQuoteChoice, which writes through the pointer it is given.
 * Only flags are reported as unreadable.
 */
#include "settings/storedchoices.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"
#include "settings/windowbindings.h"

#include <algorithm>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// One key's stored text into the member of the choices it fills.
void readQuoteChoice(const SettingsStore &store, const WindowKey &key, ChoiceField field,
                     StoredChoices &result)
{
    const QString text = key.readText(store);
    // The binding's value and the pointer type held in field must agree, since std::get throws on
    // a mismatch.
    switch (key.binding->value) {
    case WindowValue::Choice:
    case WindowValue::Text:
        *std::get<QString *>(field) = text;
        break;
    case WindowValue::LineForm: {
        std::optional<LineStyle> &style = *std::get<std::optional<LineStyle> *>(field);
        // The position in lineStyleNames() becomes the enum value, so both must keep the same
        // order.
        const qsizetype index = lineStyleNames().indexOf(text);
        style = index >= 0 ? std::optional(static_cast<LineStyle>(index)) : std::nullopt;
        break;
    }
    case WindowValue::Flag: {
        // Any 16-bit integer converts: "2" gives true and "0" false, while "x" or an empty text
        // gives nothing.
        std::optional<bool> on = parseFlagText(text);
        if (!on) {
            const Setting &setting = *key.binding->setting;
            result.unreadable.append(
                {&setting, key.binding->count > 0 ? setting.keyName(key.index) : setting.keyName(), text});
            on = parseFlagText(setting.defaultValue());
        }
        *std::get<bool *>(field) = on.value_or(false);
        break;
    }
    case WindowValue::Top:
    case WindowValue::Left:
    case WindowValue::Shown:
        break;
    }
}

} // namespace

StoredChoices readQuoteChoices(const SettingsStore &store)
{
    StoredChoices result;
    // Row by row rather than through windowKeys(), which also names every key's control: the
    // filter has no use for those.
    for (const WindowBinding &binding : windowBindings()) {
        // A count of 0 marks a setting with a single unnumbered key, so the loop still runs once.
        for (std::size_t index = 0; index < std::max<std::size_t>(binding.count, 1); ++index) {
            const WindowKey key{&binding, index, QString(), QString()};
            if (const std::optional<ChoiceField> field = key.field(result.choices))
                readQuoteChoice(store, key, *field, result);
        }
    }
    return result;
}

QString unreadableSettingMessage(const UnreadableSetting &unreadable)
{
    QString problem;
    switch (unreadable.setting->form) {
    case ValueForm::Flag:
        problem = u"is not a flag"_s;
        break;
    case ValueForm::Integer:
        problem = u"is not a whole number from %1 to %2"_s.arg(unreadable.setting->bounds.minimum)
                      .arg(unreadable.setting->bounds.maximum);
        break;
    case ValueForm::Number:
        problem = u"is not a number"_s;
        break;
    case ValueForm::Boolean:
        problem = u"is neither True nor False"_s;
        break;
    case ValueForm::Text:
        problem = u"cannot be read"_s;
        break;
    }
    // One arg() call fills all four places in a single pass, so a stored text containing "%4" is
    // shown unchanged.
    return u"%1/%2: \"%3\" %4; using the default"_s.arg(unreadable.setting->sectionName(), unreadable.key,
                                                        unreadable.text, problem);
}

} // namespace pelko
