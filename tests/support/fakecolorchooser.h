#pragma once

#include "platform/colorchooser.h"

#include <QList>

namespace pelko {

// A colour chooser for tests: records where it was started and answers as scripted.
class FakeColorChooser : public ColorChooser
{
public:
    std::optional<ColorValue> choose(ColorValue start, QWidget *parent) override;

    // Answers given in turn: a colour is confirmed, nullopt cancels. Once they are used
    // up, the chooser is cancelled.
    QList<std::optional<ColorValue>> nextAnswers;

    QList<ColorValue> starts;
    QList<QWidget *> parents;
};

} // namespace pelko
