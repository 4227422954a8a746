#pragma once

#include "desktop/readdeadline.h"
#include "platform/clipboard.h"

#include <QByteArray>
#include <optional>

namespace pelko {

// Reads the text of the X11 CLIPBOARD selection on an X connection of its own, so that the
// wait for the program holding it never stops Qt's connection or the event loop. Made for a
// worker thread (see BackgroundRead): read() blocks until the text is in, a deadline of the
// limits passes, the owner goes away or cancelFd becomes readable.
//
// Large texts come in INCR pieces. Text types are taken in this order: UTF8_STRING,
// text/plain;charset=utf-8, text/plain, TEXT, STRING; all but STRING (Latin-1) must be
// well-formed UTF-8, or the read fails with InvalidText.
class X11SelectionReader
{
public:
    // displayName as in DISPLAY; empty for $DISPLAY.
    explicit X11SelectionReader(const QByteArray &displayName, const ReadLimits &limits = {});

    // Unavailable when the X server cannot be reached.
    ClipboardText read(int cancelFd = -1) const;
    // The same read, handing over the text as UTF-8 bytes, validated but not decoded.
    ClipboardUtf8Text readUtf8(int cancelFd = -1) const;
    // The same read, handing the text to sink as its pieces come, checked and in UTF-8.
    ClipboardProblem readUtf8Pieces(Utf8TextSink &sink, int cancelFd = -1) const;

    // Text of one X selection type, as Unicode; nullopt for bytes that are not well-formed
    // UTF-8 where the type says UTF-8 (surrogates and overlong forms are not well-formed).
    static std::optional<QString> decode(const QByteArray &type, const QByteArray &bytes);
    // The same text as UTF-8: the bytes themselves where the type says UTF-8, nullopt where
    // they are not well-formed.
    static std::optional<QByteArray> textAsUtf8(const QByteArray &type, QByteArray bytes);

private:
    QByteArray m_displayName;
    ReadLimits m_limits;
};

} // namespace pelko
