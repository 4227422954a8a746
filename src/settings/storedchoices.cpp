#include "settings/storedchoices.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"
#include "settings/valueforms.h"
#include "settings/windowbindings.h"

namespace pelko {

using namespace Qt::StringLiterals;

StoredChoices readQuoteChoices(const SettingsStore &store)
{
    StoredChoices result;
    for (const WindowKey &key : windowKeys()) {
        const std::optional<ChoiceField> field = key.field(result.choices);
        if (!field)
            continue;
        const QString text = key.readText(store);
        switch (key.binding->value) {
        case WindowValue::Choice:
        case WindowValue::Text:
            *std::get<QString *>(*field) = text;
            break;
        case WindowValue::LineForm: {
            std::optional<LineStyle> &style = *std::get<std::optional<LineStyle> *>(*field);
            const qsizetype index = lineStyleNames().indexOf(text);
            style = index >= 0 ? std::optional(static_cast<LineStyle>(index)) : std::nullopt;
            break;
        }
        case WindowValue::Flag: {
            std::optional<bool> on = parseFlagText(text);
            if (!on) {
                result.unreadable.append({key.binding->setting, key.key, text});
                on = parseFlagText(key.binding->setting->defaultValue());
            }
            *std::get<bool *>(*field) = on.value_or(false);
            break;
        }
        case WindowValue::Top:
        case WindowValue::Left:
        case WindowValue::Shown:
            break;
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
    return u"%1/%2: \"%3\" %4; using the default"_s.arg(unreadable.setting->sectionName(), unreadable.key,
                                                        unreadable.text, problem);
}

} // namespace pelko
