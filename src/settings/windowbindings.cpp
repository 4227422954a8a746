#include "settings/windowbindings.h"

#include "settings/settingsstore.h"

namespace pelko {

namespace {

using V = WindowValue;
constexpr std::size_t TagTexts = std::tuple_size_v<decltype(TagSettings::TagData)>;
constexpr std::size_t TagColumns = std::tuple_size_v<decltype(TagSettings::TagB)>;

// clang-format off
constexpr WindowBinding Bindings[] = {
    {&Settings::Top,     0,  u"",         V::Top},
    {&Settings::Left,    0,  u"",         V::Left},
    {&Settings::Mark,    0,  u"cmbMAIN",  V::Choice,   [](QuoteChoices &c, std::size_t) -> ChoiceField { return &c.Mark; }, readMarkChoice},
    {&Settings::Line,    0,  u"cmbLINE",  V::Choice,   [](QuoteChoices &c, std::size_t) -> ChoiceField { return &c.Line; }, readLineChoice},
    {&Settings::Style,   0,  u"cmbSTYLE", V::LineForm, [](QuoteChoices &c, std::size_t) -> ChoiceField { return &c.Style; }},
    {&Settings::Visible, 0,  u"",         V::Shown},
    {&Settings::Tag,     0,  u"chkTag",   V::Flag,     [](QuoteChoices &c, std::size_t) -> ChoiceField { return &c.Decorate; }},
    {&Settings::TagData, TagTexts, u"txtTag_",  V::Text,     [](QuoteChoices &c, std::size_t i) -> ChoiceField { return &c.Tags.TagData.at(i); }},
    {&Settings::TagB,    TagColumns, u"chkB_",    V::Flag,     [](QuoteChoices &c, std::size_t i) -> ChoiceField { return &c.Tags.TagB.at(i); }},
    {&Settings::TagI,    TagColumns, u"chkI_",    V::Flag,     [](QuoteChoices &c, std::size_t i) -> ChoiceField { return &c.Tags.TagI.at(i); }},
    {&Settings::TagU,    TagColumns, u"chkU_",    V::Flag,     [](QuoteChoices &c, std::size_t i) -> ChoiceField { return &c.Tags.TagU.at(i); }},
    {&Settings::TagS,    TagColumns, u"chkS_",    V::Flag,     [](QuoteChoices &c, std::size_t i) -> ChoiceField { return &c.Tags.TagS.at(i); }},
    {&Settings::TagBR,   0,  u"chkBR",    V::Flag,     [](QuoteChoices &c, std::size_t) -> ChoiceField { return &c.Tags.TagBR; }},
};
// clang-format on

} // namespace

std::span<const WindowBinding> windowBindings()
{
    return Bindings;
}

QString WindowKey::readText(const SettingsStore &store) const
{
    if (binding->read)
        return binding->read(store);
    if (binding->count > 0)
        return readSetting(store, *binding->setting, index);
    return readSetting(store, *binding->setting);
}

std::optional<ChoiceField> WindowKey::field(QuoteChoices &choices) const
{
    if (!binding->field)
        return std::nullopt;
    return binding->field(choices, index);
}

const QList<WindowKey> &windowKeys()
{
    static const QList<WindowKey> keys = [] {
        QList<WindowKey> result;
        for (const WindowBinding &binding : Bindings) {
            if (binding.count == 0) {
                result.append({&binding, 0, binding.setting->keyName(), binding.control.toString()});
                continue;
            }
            for (std::size_t i = 0; i < binding.count; ++i) {
                result.append({&binding, i, binding.setting->keyName(i),
                               binding.control.toString() + QString::number(i)});
            }
        }
        return result;
    }();
    return keys;
}

} // namespace pelko
