#include "support/fakecolorchooser.h"

namespace pelko {

std::optional<ColorValue> FakeColorChooser::choose(ColorValue start, QWidget *parent)
{
    starts.append(start);
    parents.append(parent);
    return nextAnswers.isEmpty() ? std::nullopt : nextAnswers.takeFirst();
}

} // namespace pelko
