#pragma once

#include "platform/clipboard.h"

#include <QByteArrayView>
#include <array>

namespace pelko {

// Checks a text in UTF-8 that comes in pieces cut anywhere, even inside a character, and hands
// it on to a sink in pieces that are well-formed and end where a character ends. The bytes of a
// character cut short are kept until the piece that completes it.
class Utf8Pieces
{
public:
    explicit Utf8Pieces(Utf8TextSink &sink);

    // InvalidText at the first byte that is not well-formed; the sink's own problem when it
    // refuses a piece.
    ClipboardProblem take(QByteArrayView bytes);
    // The same for a piece in Latin-1 (X11's STRING), which is turned into UTF-8.
    ClipboardProblem takeLatin1(QByteArrayView bytes);
    // The end of the text: InvalidText when it ends inside a character.
    ClipboardProblem finish() const;
    // The bytes taken so far.
    qint64 size() const { return m_size; }

private:
    Utf8TextSink &m_sink;
    std::array<char, 4> m_unfinished{};
    qsizetype m_unfinishedLength = 0;
    qint64 m_size = 0;
};

} // namespace pelko
