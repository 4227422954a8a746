#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace pelko {

// The texts the settings dialog takes from the user: new list items and the two number
// fields.

// Removes half-width (U+0020) and full-width (U+3000) spaces, in any mix, from both ends;
// tabs and every other character stay.
QString trimSpaces(QStringView text);

// What the number-field check makes of a text. The check takes the trimmed text; an empty
// text or a lone "0" becomes "1"; a text with any character that is not an ASCII digit
// loses its last character (with a beep) and is checked again, until it passes. A text of
// digits passes as it stands, blanks around it included.
struct NumberCorrection
{
    QString text;        // what the field ends with
    int removedLast = 0; // characters taken off the end, one beep each
};
// nullopt when the text passes unchanged. Runs in time linear in the text's length, however
// many characters go.
std::optional<NumberCorrection> correctNumberText(const QString &text);

// A field that passed the check as a 16-bit integer: leading zeros go, and a number above
// 32767 is held at 32767. fallback for a text that is not digits with blanks around them.
qint16 numberFieldValue(const QString &text, qint16 fallback);

} // namespace pelko
