#pragma once

#include <QString>
#include <array>
#include <optional>

namespace pelko {

using ColorValue = quint32; // 0x00BBGGRR

struct NamedColor
{
    const char *Name;  // lower-case keyword
    const char *Value; // six upper-case hexadecimal digits, red first
};

// The colour keywords HTMLtoVB knows: the CSS 3 / SVG extended keywords, each grey spelt
// "gray" except light grey, which is only "lightgrey".
extern const std::array<NamedColor, 140> NamedColorTable;

// Reads "#" and hexadecimal digits, or a colour keyword (any letter case, no blanks).
// Anything else that does not start with "#" gives black. nullopt: a colour piece after
// "#" is empty or not one or two plain hexadecimal digits.
std::optional<ColorValue> HTMLtoVB(const QString &GetColor);

// "#RRGGBB" in upper case; bits 24-31 are ignored.
QString VBtoHTML(ColorValue GetColor);

} // namespace pelko
