#include "support/fakeclipboard.h"

#include <QStringDecoder>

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

ClipboardUtf8Text FakeClipboard::readUtf8Text() const
{
    if (readProblem != ClipboardProblem::None || utf8Content.isEmpty() || !hasText)
        return Clipboard::readUtf8Text();
    calls.append(QStringLiteral("text"));
    ClipboardUtf8Text read;
    read.utf8 = utf8Content;
    return read;
}

ClipboardUtf8Text FakeClipboard::readUtf8Pieces(Utf8TextSink &sink) const
{
    if (pieces.isEmpty())
        return Clipboard::readUtf8Pieces(sink);
    calls.append(QStringLiteral("text"));
    ClipboardUtf8Text read;
    for (const QByteArray &piece : pieces) {
        read.problem = sink.take(piece);
        if (read.problem != ClipboardProblem::None)
            return read;
        ++piecesTaken;
    }
    read.problem = problemAfterPieces;
    return read;
}

void FakeClipboard::clear()
{
    calls.append(QStringLiteral("clear"));
    content.clear();
    utf8Content.clear();
    hasText = false;
    hasPicture = false;
}

void FakeClipboard::setText(const QString &text)
{
    calls.append(QStringLiteral("setText"));
    content = text;
    utf8Content.clear();
    hasText = true;
}

void FakeClipboard::setUtf8Text(const QByteArray &utf8)
{
    calls.append(QStringLiteral("setText"));
    // Decoded as a paste would be, a byte order mark at the start kept.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    content = decoder.decode(utf8);
    utf8Content = utf8;
    hasText = true;
}

void FakeClipboard::holdUtf8(const QByteArray &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    content = decoder.decode(utf8);
    utf8Content = utf8;
    hasText = true;
}

void FakeClipboard::holdText(const QString &text)
{
    content = text;
    utf8Content.clear();
    hasText = true;
}

void FakeClipboard::holdPictureOnly()
{
    content.clear();
    hasText = false;
    hasPicture = true;
}

} // namespace pelko
