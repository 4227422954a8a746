/*
 * Bytes of a character left open at the end of one piece wait in a small buffer and are joined
 * with the next piece, so the sink sees only whole, checked characters; finish() must follow the
 * last piece to catch one still open.
 */
#include "desktop/utf8pieces.h"

#include "quoting/utf8.h"

#include <QString>
#include <algorithm>

namespace pelko {

namespace {

// How many bytes the character that lead starts takes, for a lead byte of two bytes or more.
qsizetype sequenceLength(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
}

} // namespace

Utf8Pieces::Utf8Pieces(Utf8TextSink &sink)
    : m_sink(sink)
{}

ClipboardProblem Utf8Pieces::take(QByteArrayView bytes)
{
    m_size += bytes.size();
    if (m_unfinishedLength > 0) {
        // The character the last piece left unfinished, completed from this one.
        const qsizetype needed = std::min(sequenceLength(m_unfinished[0]) - m_unfinishedLength, bytes.size());
        std::copy_n(bytes.data(), needed, m_unfinished.data() + m_unfinishedLength);
        m_unfinishedLength += needed;
        bytes = bytes.sliced(needed);
        const QByteArrayView character(m_unfinished.data(), m_unfinishedLength);
        // A piece can be shorter than the gap: with E2 held and only 82 arriving, both stay
        // buffered.
        if (unfinishedCharacterLength(character) == character.size() && bytes.isEmpty())
            return ClipboardProblem::None; // still not complete
        if (indexOfInvalidUtf8(character) >= 0)
            return ClipboardProblem::InvalidText;
        // Only the length is reset; the view still reads the buffer, which is not overwritten
        // until the sink returns.
        m_unfinishedLength = 0;
        if (const ClipboardProblem problem = m_sink.take(character); problem != ClipboardProblem::None)
            return problem;
    }
    const qsizetype unfinished = unfinishedCharacterLength(bytes);
    const QByteArrayView complete = bytes.first(bytes.size() - unfinished);
    if (indexOfInvalidUtf8(complete) >= 0)
        return ClipboardProblem::InvalidText;
    // For 41 E2 82, the sink gets 41 while E2 82 wait here.
    std::copy_n(bytes.data() + complete.size(), unfinished, m_unfinished.data());
    m_unfinishedLength = unfinished;
    return complete.isEmpty() ? ClipboardProblem::None : m_sink.take(complete);
}

ClipboardProblem Utf8Pieces::takeLatin1(QByteArrayView bytes)
{
    // size() therefore counts converted bytes: E9 becomes C3 A9 and adds two.
    return take(QString::fromLatin1(bytes).toUtf8());
}

ClipboardProblem Utf8Pieces::finish() const
{
    return m_unfinishedLength > 0 ? ClipboardProblem::InvalidText : ClipboardProblem::None;
}

} // namespace pelko
