#include "platform/language.h"

#include <QLocale>
#include <QStringList>

namespace pelko {

bool isJapaneseLocale(const QLocale &locale)
{
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty())
        return locale.language() == QLocale::Japanese;
    return QLocale(languages.first()).language() == QLocale::Japanese;
}

} // namespace pelko
