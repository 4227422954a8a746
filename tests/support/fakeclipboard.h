#pragma once

#include "platform/clipboard.h"

#include <QStringList>

namespace pelko {

// A clipboard for tests. It may hold a picture besides or instead of text, or fail to be read
// (readProblem); calls are recorded in order ("text", "clear", "setText"; a read or a setting in
// either form counts alike). Like the desktop's readers it hands over UTF-8 bytes as they were
// held (holdUtf8), and keeps the bytes it is given.
class FakeClipboard : public Clipboard
{
public:
    QString text() const override;
    ClipboardText readText() const override;
    ClipboardUtf8Text readUtf8Text() const override;
    ClipboardUtf8Text readUtf8Pieces(Utf8TextSink &sink) const override;
    void clear() override;
    void setText(const QString &text) override;
    void setUtf8Text(const QByteArray &utf8) override;

    void holdText(const QString &text);
    // Well-formed UTF-8, handed over by readUtf8Text() as it is.
    void holdUtf8(const QByteArray &utf8);
    void holdPictureOnly();

    QString content;
    // The bytes last set or held as UTF-8; empty when the text came as a QString.
    QByteArray utf8Content;
    bool hasText = false;
    bool hasPicture = false;
    // When not None, a read brings no text and this problem, whatever the clipboard holds.
    ClipboardProblem readProblem = ClipboardProblem::None;
    // When not empty, readUtf8Pieces() hands the sink these instead of what is held, one after
    // the other, as a reader does with a text that comes in pieces, and then ends the read
    // with problemAfterPieces (a reader that found an invalid byte, or lost its owner, late).
    QList<QByteArray> pieces;
    ClipboardProblem problemAfterPieces = ClipboardProblem::None;
    // How many pieces the sink took before it refused one or the read ended.
    mutable int piecesTaken = 0;
    mutable QStringList calls;
};

} // namespace pelko
