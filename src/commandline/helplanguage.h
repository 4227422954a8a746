#pragma once

#include <QByteArray>
#include <QStringView>

namespace pelko {

enum class HelpLanguage { English, Japanese };

// The language of the help texts for a locale name as the environment gives it ("ja_JP.UTF-8",
// "C", empty): Japanese for a Japanese locale, English for every other.
HelpLanguage helpLanguageFor(const QByteArray &localeName);
// The locale that messages follow: LC_ALL, else LC_MESSAGES, else LANG, as Qt reads them.
HelpLanguage helpLanguageFromEnvironment();

// How many terminal columns text takes, East Asian wide characters taking two.
qsizetype terminalColumns(QStringView text);

} // namespace pelko
