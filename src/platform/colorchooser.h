#pragma once

#include "colors/colorconversion.h"

#include <optional>

class QWidget;

namespace pelko {

// The window system's colour chooser, shown modally with its custom-colour area open.
class ColorChooser
{
public:
    virtual ~ColorChooser() = default;

    // Shows the chooser over parent, started from start. Returns the colour the user
    // confirmed, or nullopt when the chooser was cancelled or closed.
    virtual std::optional<ColorValue> choose(ColorValue start, QWidget *parent) = 0;
};

} // namespace pelko
