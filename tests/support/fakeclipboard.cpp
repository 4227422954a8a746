#include "support/fakeclipboard.h"

namespace pelko {

QString FakeClipboard::text() const
{
    calls.append(QStringLiteral("text"));
    return hasText ? content : QString();
}

ClipboardText FakeClipboard::readText() const
{
    if (readProblem == ClipboardProblem::None)
        return Clipboard::readText();
    calls.append(QStringLiteral("text"));
    return {QString(), readProblem};
}

void FakeClipboard::clear()
{
    calls.append(QStringLiteral("clear"));
    content.clear();
    hasText = false;
    hasPicture = false;
}

void FakeClipboard::setText(const QString &text)
{
    calls.append(QStringLiteral("setText"));
    content = text;
    hasText = true;
}

void FakeClipboard::holdText(const QString &text)
{
    content = text;
    hasText = true;
}

void FakeClipboard::holdPictureOnly()
{
    content.clear();
    hasText = false;
    hasPicture = true;
}

} // namespace pelko
