#pragma once

#include <QString>

class QCoreApplication;
class QLocale;

namespace pelko {

// The translations a locale needs: the program's English texts unless the locale is
// Japanese (the texts are written in Japanese), and Qt's own texts (the buttons of message
// and input boxes, the colour dialog) in the locale's language where Qt ships them.
struct TranslationChoice
{
    bool programInEnglish = false;
    QString qtBaseFile; // a file in Qt's translations folder, e.g. "qtbase_de.qm"; empty for none
};

TranslationChoice chooseTranslations(const QLocale &locale);

// The program's own English texts, built into the program.
QString programTranslationFile();

// Installs what chooseTranslations() names for the locale, on the application. What is not
// installed (Qt's texts for a language Qt has none for) leaves Qt's English texts.
void installTranslations(QCoreApplication &app, const QLocale &locale);

} // namespace pelko
