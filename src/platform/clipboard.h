#pragma once

#include <QByteArray>
#include <QString>

namespace pelko {

// Why a read of the clipboard brought no text.
enum class ClipboardProblem {
    None,
    NoText,      // the clipboard holds no text, or an empty one
    NeedsFocus,  // the desktop lets the program read it only while one of its windows is active
    NoAnswer,    // the program holding it did not answer, or not in time
    OwnerGone,   // the program holding it ended before it had handed the text over
    InvalidText, // the text is not what its type says (bytes that are not UTF-8)
    TooLarge,    // the text is larger than any quotation could be
    Busy,        // another read was under way
    Interrupted, // the program is ending
    Unavailable, // this way to the clipboard cannot be used; another may
};

// What a read of the clipboard brought.
struct ClipboardText
{
    QString text;
    ClipboardProblem problem = ClipboardProblem::None;
};

// The system clipboard's plain text.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    // The text on the clipboard; empty when it holds no text or could not be read.
    virtual QString text() const = 0;
    // The text on the clipboard, or why there is none. While it waits for the program that
    // holds the clipboard, the event loop may run.
    virtual ClipboardText readText() const;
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

inline ClipboardText Clipboard::readText() const
{
    QString read = text();
    if (!read.isEmpty())
        return {std::move(read), ClipboardProblem::None};
    return {QString(), readNeededFocus() ? ClipboardProblem::NeedsFocus : ClipboardProblem::NoText};
}

} // namespace pelko
