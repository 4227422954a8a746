#pragma once

#include "platform/clipboard.h"

#include <QStringList>

namespace pelko {

// A clipboard for tests. It may hold a picture besides or instead of text, or fail to be read
// (readProblem); calls are recorded in order ("text", "clear", "setText").
class FakeClipboard : public Clipboard
{
public:
    QString text() const override;
    ClipboardText readText() const override;
    void clear() override;
    void setText(const QString &text) override;

    void holdText(const QString &text);
    void holdPictureOnly();

    QString content;
    bool hasText = false;
    bool hasPicture = false;
    // When not None, a read brings no text and this problem, whatever the clipboard holds.
    ClipboardProblem readProblem = ClipboardProblem::None;
    mutable QStringList calls;
};

} // namespace pelko
