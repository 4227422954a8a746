#pragma once

#include <QByteArray>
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
    // The same text given as UTF-8. A clipboard that serves UTF-8 may keep these bytes and hand
    // them out as they are, instead of a copy in another encoding for every paste.
    virtual void setUtf8Text(const QByteArray &utf8) { setText(QString::fromUtf8(utf8)); }
};

} // namespace pelko
