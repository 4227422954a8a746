/*
 * Chooses between English and Japanese help and measures how wide text is on a terminal. The
 * environment is reduced to two strings, the LANGUAGE list and one locale name; the two-argument
 * overload settles which single name counts, and the one-argument overload judges that name by its
 * first letters. Nothing is cached, so each call reads the environment afresh.
 */
#include "commandline/helplanguage.h"

#include <QList>
#include <QStringView>
#include <cstdlib>

namespace pelko {

HelpLanguage helpLanguageFor(const QByteArray &localeName)
{
    // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP@modifier"
    const bool japanese = localeName.startsWith("ja") && (localeName.size() == 2 || localeName[2] == '_' ||
                                                          localeName[2] == '.' || localeName[2] == '@');
    // The byte after "ja" must be a separator, so a longer code such as "jav" stays English; the
    // size is tested first, so index 2 is never read past the end.
    return japanese ? HelpLanguage::Japanese : HelpLanguage::English;
}

HelpLanguage helpLanguageFor(const QByteArray &languageList, const QByteArray &localeName)
{
    const bool plainLocale = localeName.isEmpty() || localeName == "C" || localeName == "POSIX" ||
                             localeName.startsWith("C.") || localeName.startsWith("C@");
    if (plainLocale)
        return HelpLanguage::English;
    // Empty entries are skipped, so ":ja" gives Japanese, while "fr:ja" gives English because "fr"
    // already decides.
    for (const QByteArray &entry : languageList.split(':')) {
        if (!entry.isEmpty())
            return helpLanguageFor(entry);
    }
    return helpLanguageFor(localeName);
}

HelpLanguage helpLanguageFromEnvironment()
{
    QByteArray localeName;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty string counts as unset, and the next one is tried.
        if (const char *value = std::getenv(variable); value && *value) {
            localeName = value;
            break;
        }
    }
    return helpLanguageFor(QByteArray(std::getenv("LANGUAGE")), localeName);
}

namespace {

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

qsizetype terminalColumns(QStringView text)
{
    qsizetype columns = 0;
    // Decoding to whole code points first makes a surrogate pair count once: U+20000 takes 2
    // columns, not one for each half.
    for (const char32_t c : text.toUcs4())
        columns += isWide(c) ? 2 : 1;
    return columns;
}

} // namespace pelko
