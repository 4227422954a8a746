#pragma once

#include "colors/colorconversion.h"

#include <QString>
#include <optional>

class QWidget;

namespace pelko {

class ColorChooser;

// The main window's colour chooser for its colour boxes. Its colour is the one last set
// into it from a box or chosen in it, and carries over from one box to the next.
class ColorPicker
{
public:
    explicit ColorPicker(ColorChooser &chooser, ColorValue initial = 0);

    ColorValue color() const { return m_color; }

    // Runs the chooser for a box holding boxText: started from the box's colour, or from
    // the last colour when the box is empty. Returns the box's new text ("#RRGGBB"), or
    // nullopt when the box keeps its text: a text that is no colour (the chooser is then
    // not shown) or a cancelled chooser.
    std::optional<QString> pick(const QString &boxText, QWidget *parent);

private:
    ColorChooser &m_chooser;
    ColorValue m_color;
};

} // namespace pelko
