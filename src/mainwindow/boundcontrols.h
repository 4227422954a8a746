#pragma once

#include "settings/windowbindings.h"

class QWidget;

namespace pelko {

// How the main window's controls show the "Window" keys of windowKeys() that hold quote choices:
// a drop-down, a text box or a check box, as the key's WindowValue says.

// Sets control to the key's value in choices.
void showChoice(QWidget *control, const WindowKey &key, QuoteChoices &choices);
// Puts what control shows into the key's member of choices.
void takeChoice(const QWidget *control, const WindowKey &key, QuoteChoices &choices);
// What control shows, as the key's stored text.
QString choiceText(const QWidget *control, const WindowKey &key);

} // namespace pelko
