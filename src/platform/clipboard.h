#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <new>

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

// What a read of the clipboard brought, in UTF-8 where the text can be carried in it.
struct ClipboardUtf8Text
{
    QByteArray utf8; // the text as well-formed UTF-8
    // Instead, only for a text that UTF-8 cannot carry (a lone surrogate, which only a text
    // the program holds itself may have).
    QString text;
    ClipboardProblem problem = ClipboardProblem::None;

    bool isEmpty() const { return utf8.isEmpty() && text.isEmpty(); }
};

// Takes the text of a read as it comes in, in pieces of well-formed UTF-8 that each end where a
// character ends. Called on the thread that reads, which need not be the one that asked.
class Utf8TextSink
{
public:
    virtual ~Utf8TextSink() = default;
    // The next piece of the text; a problem other than None ends the read with that problem.
    virtual ClipboardProblem take(QByteArrayView piece) = 0;
};

// Keeps the pieces of a read as one text, for a reader that is asked for the text whole.
class CollectedUtf8Text : public Utf8TextSink
{
public:
    ClipboardProblem take(QByteArrayView piece) override
    {
        bytes.append(piece);
        return ClipboardProblem::None;
    }
    QByteArray bytes;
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
    // The same read, with the text as the bytes that other programs hand over, which are
    // validated but not decoded. The default decodes readText() again.
    virtual ClipboardUtf8Text readUtf8Text() const;
    // The same read, handing the text to sink as it comes in instead of whole: where the
    // clipboard can, on a worker thread while the event loop goes on, so that the work done on
    // the pieces overlaps the transfer. The result's utf8 stays empty; its text is one that
    // UTF-8 cannot carry, which sink does not get. Its problem is None only when sink took the
    // whole text. The default hands sink what readUtf8Text() brings, in one piece.
    virtual ClipboardUtf8Text readUtf8Pieces(Utf8TextSink &sink) const;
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

inline ClipboardUtf8Text Clipboard::readUtf8Text() const
{
    ClipboardText read = readText();
    ClipboardUtf8Text result;
    result.problem = read.problem;
    if (!QStringView(read.text).isValidUtf16()) {
        result.text = std::move(read.text);
        return result;
    }
    try {
        result.utf8 = read.text.toUtf8();
    } catch (const std::bad_alloc &) {
        result.problem = ClipboardProblem::TooLarge;
    }
    return result;
}

inline ClipboardUtf8Text Clipboard::readUtf8Pieces(Utf8TextSink &sink) const
{
    ClipboardUtf8Text read = readUtf8Text();
    if (!read.utf8.isEmpty()) {
        read.problem = sink.take(read.utf8);
        read.utf8.clear();
    }
    return read;
}

} // namespace pelko
