#pragma once

class QLocale;

namespace pelko {

// True when the locale's first user-interface language (LANGUAGE, else LC_ALL, LC_MESSAGES or
// LANG, as Qt reads them) is Japanese. The program's own texts are written in Japanese, so
// such a locale shows them as they are; every other locale, C and POSIX included, gets the
// English translation and the English manual.
bool isJapaneseLocale(const QLocale &locale);

} // namespace pelko
