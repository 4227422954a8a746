// Colour texts: HTMLtoVB on any text, compared with a plain reading of its rules; whatever it
// accepts must come back unchanged through VBtoHTML, which writes "#" and six upper-case
// hexadecimal digits.
//
// Input: byte 0 chooses how the rest is read: even as UTF-8 (bad sequences as U+FFFD), odd as
// UTF-16 code units, low byte first, so that lone surrogates and any other code unit occur;
// it is also the top byte that VBtoHTML must ignore.

#include "colors/colorconversion.h"
#include "fuzzinput.h"

using namespace pelko;
using namespace pelko::fuzz;

namespace {

int hexValue(QChar c)
{
    const QString digits = QStringLiteral("0123456789abcdef");
    return digits.indexOf(c);
}

// Red is the first two characters of the digit text, green the third and fourth, blue the
// last two; each must be one or two hexadecimal digits.
std::optional<ColorValue> referenceHTMLtoVB(const QString &color)
{
    QString lower;
    for (QChar c : color)
        lower += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;

    QString digits = QStringLiteral("000000");
    if (!lower.isEmpty() && lower[0] == u'#') {
        digits = lower.mid(1);
    } else {
        for (const NamedColor &row : NamedColorTable) {
            if (lower == QString::fromLatin1(row.Name))
                digits = QString::fromLatin1(row.Value).toLower();
        }
    }
    const QString pieces[] = {digits.left(2), digits.mid(2, 2), digits.right(2)};
    ColorValue value = 0;
    for (int i = 0; i < 3; ++i) {
        if (pieces[i].isEmpty())
            return std::nullopt;
        ColorValue byte = 0;
        for (QChar c : pieces[i]) {
            if (hexValue(c) < 0)
                return std::nullopt;
            byte = byte * 16 + ColorValue(hexValue(c));
        }
        value |= byte << (8 * i);
    }
    return value;
}

bool isHtmlColor(const QString &html)
{
    if (html.size() != 7 || html[0] != u'#')
        return false;
    for (qsizetype i = 1; i < 7; ++i) {
        if (!((html[i] >= u'0' && html[i] <= u'9') || (html[i] >= u'A' && html[i] <= u'F')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    const std::uint8_t mode = in.byte();
    const bool asUtf16 = mode & 1;
    const QByteArrayView rest = in.rest();
    const QString color = asUtf16 ? utf16FromBytes(rest) : QString::fromUtf8(rest);

    const std::optional<ColorValue> value = HTMLtoVB(color);
    check(value == referenceHTMLtoVB(color), "HTMLtoVB follows the rules");
    if (!value)
        return 0;
    check(*value <= 0xFFFFFF, "HTMLtoVB leaves bits 24-31 zero");
    const QString html = VBtoHTML(*value);
    check(isHtmlColor(html), "VBtoHTML writes # and six upper-case hexadecimal digits");
    check(HTMLtoVB(html) == value, "HTMLtoVB(VBtoHTML(v)) == v");

    // The top byte is ignored, whatever it holds.
    const ColorValue top = ColorValue(mode) << 24;
    check(VBtoHTML(*value | top) == html, "VBtoHTML ignores bits 24-31");
    return 0;
}
