#pragma once

#include "platform/clipboard.h"

namespace pelko {

// The desktop's clipboard (the CLIPBOARD selection on X11), as Unicode text.
class QtClipboard : public Clipboard
{
public:
    QString text() const override;
    void clear() override;
    void setText(const QString &text) override;
    void setUtf8Text(const QByteArray &utf8) override;
};

} // namespace pelko
