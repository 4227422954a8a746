#pragma once

#include <QString>

namespace pelko {

// The system clipboard's plain text.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    // The text on the clipboard; empty when it holds no text.
    virtual QString text() const = 0;
    // Removes every format from the clipboard.
    virtual void clear() = 0;
    virtual void setText(const QString &text) = 0;
    // Whether the last text() came back empty only because the desktop lets the program
    // read the clipboard while one of its windows is active, and none was.
    virtual bool readNeededFocus() const { return false; }
};

} // namespace pelko
