#pragma once

#include "platform/colorchooser.h"

namespace pelko {

// Qt's own colour dialog; the desktop's native one misbehaves when shown modally.
class QtColorChooser : public ColorChooser
{
public:
    std::optional<ColorValue> choose(ColorValue start, QWidget *parent) override;
};

} // namespace pelko
