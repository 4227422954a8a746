#include "settingsdialog/fieldtext.h"

#include <algorithm>
#include <limits>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString trimSpaces(QStringView text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

std::optional<NumberCorrection> correctNumberText(const QString &text)
{
    // Every pass of the check looks at the trimmed text, text[start, end). Only the first
    // trim can move the start: a correction cuts at the end, and what it leaves begins with
    // the same non-blank character. So the first wrong character is found once; the text
    // passes as soon as the end has come down to it. Stepping through the passes one by
    // one would take time (and, done by re-entering the check, stack) in proportion to
    // the square of a long pasted text.
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;

    qsizetype firstWrong = start;
    while (firstWrong < end && isDigit(text[firstWrong]))
        ++firstWrong;

    int removed = 0;
    qsizetype fieldEnd = text.size(); // the field holds text[start, fieldEnd) after a cut
    for (;;) {
        const QStringView trimmed = QStringView(text).sliced(start, end - start);
        if (trimmed.isEmpty() || trimmed == u"0")
            return NumberCorrection{u"1"_s, removed};
        if (firstWrong >= end) {
            if (removed == 0)
                return std::nullopt;
            return NumberCorrection{text.sliced(start, fieldEnd - start), removed};
        }
        // The last character, both halves of a surrogate pair.
        qsizetype last = end - 1;
        if (last > start && text[last].isLowSurrogate() && text[last - 1].isHighSurrogate())
            --last;
        ++removed;
        fieldEnd = last;
        end = last;
        while (end > start && isBlank(text[end - 1]))
            --end;
    }
}

qint16 numberFieldValue(const QString &text, qint16 fallback)
{
    const QString digits = trimSpaces(text);
    if (digits.isEmpty())
        return fallback;
    constexpr int largest = std::numeric_limits<qint16>::max();
    int value = 0;
    for (const QChar c : digits) {
        if (!isDigit(c))
            return fallback;
        // Held at the largest value rather than wrapped or refused: the field takes any
        // number of digits.
        value = std::min(value * 10 + (c.unicode() - u'0'), largest);
    }
    return qint16(value);
}

} // namespace pelko
