#pragma once

#include <QByteArray>
#include <QStringView>

namespace pelko {

enum class HelpLanguage { English, Japanese };

// The language of the help texts for a locale name as the environment gives it ("ja_JP.UTF-8",
// "C", empty): Japanese for a Japanese locale, English for every other.
HelpLanguage helpLanguageFor(const QByteArray &localeName);
// The same for the environment's LANGUAGE list ("ja:en", empty) and message locale: the list's
// first entry decides, else the locale, as Qt picks the window's language, so that a program's
// help and its window speak the same language. As in GNU programs, the C and POSIX locales
// ignore the list: "LC_ALL=C pelko --help" is English whatever the desktop's list says.
HelpLanguage helpLanguageFor(const QByteArray &languageList, const QByteArray &localeName);
// The same for this process: LANGUAGE, and LC_ALL, else LC_MESSAGES, else LANG.
HelpLanguage helpLanguageFromEnvironment();

// How many terminal columns text takes, East Asian wide characters taking two.
qsizetype terminalColumns(QStringView text);

} // namespace pelko
