#pragma once

#include <QList>
#include <QString>

class QCoreApplication;
class QLocale;
class QTranslator;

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

// Installs what chooseTranslations() names for the locale, on the application, and returns
// the translators installed (owned by the application). What cannot be loaded leaves the
// source texts: the program's Japanese ones, Qt's English ones.
QList<QTranslator *> installTranslations(QCoreApplication &app, const QLocale &locale);

} // namespace pelko
