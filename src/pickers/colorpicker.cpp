#include "pickers/colorpicker.h"

#include "platform/colorchooser.h"

namespace pelko {

ColorPicker::ColorPicker(ColorChooser &chooser, ColorValue initial)
    : m_chooser(chooser)
    , m_color(initial)
{}

std::optional<QString> ColorPicker::pick(const QString &boxText, QWidget *parent)
{
    // Only the empty text keeps the last colour; blanks convert (to black) like any text.
    if (!boxText.isEmpty()) {
        const std::optional<ColorValue> start = HTMLtoVB(boxText);
        if (!start)
            return std::nullopt;
        m_color = *start;
    }
    const std::optional<ColorValue> chosen = m_chooser.choose(m_color, parent);
    if (!chosen)
        return std::nullopt;
    m_color = *chosen;
    return VBtoHTML(*chosen);
}

} // namespace pelko
