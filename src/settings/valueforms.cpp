#include "settings/valueforms.h"

#include "settings/settingsstore.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Texts are kept as written by us or by hand, so readers forgive blanks around a value.
QStringView trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Consumes a run of ASCII digits at pos; returns how many there were.
qsizetype skipDigits(QStringView text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos - start;
}

} // namespace

std::optional<qint16> parseIntegerText(const QString &text)
{
    QStringView digits = trimSpacesAndTabs(text);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return std::nullopt;

    // Accumulate in a wider type and stop as soon as the magnitude leaves the 16-bit range,
    // so that any number of leading zeros or digits is handled without overflow.
    const int limit = negative ? 32768 : 32767;
    int magnitude = 0;
    for (const QChar c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<qint16>(negative ? -magnitude : magnitude);
}

QString integerText(int value)
{
    // Whatever a writer passes, the stored text must read back as a 16-bit integer.
    return QString::number(
        std::clamp(value, int{std::numeric_limits<qint16>::min()}, int{std::numeric_limits<qint16>::max()}));
}

std::optional<float> parseNumberText(const QString &text)
{
    const QStringView number = trimSpacesAndTabs(text);

    // Decimal notation only: [sign] digits [. digits] [e [sign] digits], at least one digit in
    // the mantissa. This leaves out "inf", "nan", hexadecimal and group separators.
    qsizetype pos = 0;
    if (pos < number.size() && (number[pos] == u'+' || number[pos] == u'-'))
        ++pos;
    const qsizetype mantissaStart = pos;
    qsizetype mantissaDigits = skipDigits(number, pos);
    if (pos < number.size() && number[pos] == u'.') {
        ++pos;
        mantissaDigits += skipDigits(number, pos);
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (pos < number.size() && (number[pos] == u'e' || number[pos] == u'E')) {
        ++pos;
        if (pos < number.size() && (number[pos] == u'+' || number[pos] == u'-'))
            ++pos;
        if (skipDigits(number, pos) == 0)
            return std::nullopt;
    }
    if (pos != number.size())
        return std::nullopt;

    // std::from_chars takes no leading '+'; the text is plain ASCII by now.
    const QByteArray ascii = number.sliced(number.front() == u'+' ? mantissaStart : 0).toLatin1();
    float value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error != std::errc() || end != ascii.constData() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberText(float value)
{
    if (value == 0)
        return u"0"_s; // also for -0
    // std::to_chars gives the shortest text that reads back as the same float ("0.1" for 0.1f,
    // where formatting the value as a double would give "0.10000000149011612"), in plain or
    // exponent notation, whichever is shorter: "1770", "-45", "12.5", "1e+07".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<bool> parseFlagText(const QString &text)
{
    const std::optional<qint16> number = parseIntegerText(text);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

QString flagText(bool on)
{
    return on ? u"1"_s : u"0"_s;
}

std::optional<bool> parseBooleanText(const QString &text)
{
    const QStringView word = trimSpacesAndTabs(text);
    if (word.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString booleanText(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

qint16 readUnboundedInteger(const SettingsStore &store, const QString &section, const QString &key,
                            qint16 fallback)
{
    // A missing key reads as the empty text, which does not convert either.
    return parseIntegerText(store.ReadSetting(section, key, QString())).value_or(fallback);
}

} // namespace pelko
