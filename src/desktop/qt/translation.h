#pragma once

class QCoreApplication;

namespace pelko {

// Loads Qt's own Japanese texts (the buttons of message and input boxes, the colour
// dialog), whatever the locale: the program's own texts are Japanese. False when the
// translation is not installed; the boxes then keep Qt's English texts.
bool installJapaneseTranslation(QCoreApplication &app);

} // namespace pelko
