/*
 * Ties each stored window setting to the control that shows it and to the member of the quote
 * choices it fills. A constant table has one row per setting; windowKeys() expands the rows into
 * single keys, each pointing back to its row. readText() and field() then work from that row's
 * count and function pointers.
 */
#include "settings/windowbindings.h"

#include "settings/settingsstore.h"

namespace pelko {

namespace {

using V = WindowValue;
constexpr std::size_t TagTexts = std::tuple_size_v<decltype(TagSettings::TagData)>;
// Also the count of the TagI, TagU and TagS rows, so those arrays need at least as many items as
// TagB: at() in tagItem() throws past the end.
constexpr std::size_t TagColumns = std::tuple_size_v<decltype(TagSettings::TagB)>;

// The member of the choices that a row fills: one of its own, one of the decoration's, or an
// item of a decoration's array.
template<auto Member> ChoiceField choice(QuoteChoices &choices, std::size_t)
{
    // The member's type picks the alternative of ChoiceField, a bool giving bool *. The pointer
    // leads into choices and must not outlive it.
    return &(choices.*Member);
}
template<auto Member> ChoiceField tag(QuoteChoices &choices, std::size_t)
{
    return &(choices.Tags.*Member);
}
template<auto Member> ChoiceField tagItem(QuoteChoices &choices, std::size_t index)
{
    return &(choices.Tags.*Member).at(index);
}

// clang-format off
constexpr WindowBinding Bindings[] = {
    // setting           keys        control      value        choice                           text
    {&Settings::Top,     0,          u"",         V::Top},
    {&Settings::Left,    0,          u"",         V::Left},
    {&Settings::Mark,    0,          u"cmbMAIN",  V::Choice,   choice<&QuoteChoices::Mark>,     readMarkChoice},
    {&Settings::Line,    0,          u"cmbLINE",  V::Choice,   choice<&QuoteChoices::Line>,     readLineChoice},
    {&Settings::Style,   0,          u"cmbSTYLE", V::LineForm, choice<&QuoteChoices::Style>},
    {&Settings::Visible, 0,          u"",         V::Shown},
    {&Settings::Tag,     0,          u"chkTag",   V::Flag,     choice<&QuoteChoices::Decorate>},
    {&Settings::TagData, TagTexts,   u"txtTag_",  V::Text,     tagItem<&TagSettings::TagData>},
    {&Settings::TagB,    TagColumns, u"chkB_",    V::Flag,     tagItem<&TagSettings::TagB>},
    {&Settings::TagI,    TagColumns, u"chkI_",    V::Flag,     tagItem<&TagSettings::TagI>},
    {&Settings::TagU,    TagColumns, u"chkU_",    V::Flag,     tagItem<&TagSettings::TagU>},
    {&Settings::TagS,    TagColumns, u"chkS_",    V::Flag,     tagItem<&TagSettings::TagS>},
    {&Settings::TagBR,   0,          u"chkBR",    V::Flag,     tag<&TagSettings::TagBR>},
};
// clang-format on

} // namespace

std::span<const WindowBinding> windowBindings()
{
    return Bindings;
}

QString WindowKey::readText(const SettingsStore &store) const
{
    // A row's own reader comes first and gets no index, so it suits only a row of one key.
    if (binding->read)
        return binding->read(store);
    // The count decides, since index 0 is also the first numbered key.
    if (binding->count > 0)
        return readStoredText(store, *binding->setting, index);
    return readStoredText(store, *binding->setting);
}

std::optional<ChoiceField> WindowKey::field(QuoteChoices &choices) const
{
    // Null in the Top, Left and Visible rows, so it is tested before the call.
    if (!binding->field)
        return std::nullopt;
    return binding->field(choices, index);
}

const QList<WindowKey> &windowKeys()
{
    // Built once, on the first call. The keys may hold pointers to the rows because Bindings lasts
    // as long as the program.
    static const QList<WindowKey> keys = [] {
        QList<WindowKey> result;
        for (const WindowBinding &binding : Bindings) {
            if (binding.count == 0) {
                result.append({&binding, 0, binding.setting->keyName(), binding.control.toString()});
                continue;
            }
            for (std::size_t i = 0; i < binding.count; ++i) {
                // Numbers start at 0, so i is also the array index that tagItem() takes:
                // "txtTag_0" goes with TagData's first item.
                result.append({&binding, i, binding.setting->keyName(i),
                               binding.control.toString() + QString::number(i)});
            }
        }
        return result;
    }();
    return keys;
}

} // namespace pelko
