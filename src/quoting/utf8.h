#pragma once

#include <QByteArrayView>

namespace pelko {

// The offset of the first byte that does not start a well-formed UTF-8 sequence (or starts one
// that is cut short, overlong, a surrogate or above U+10FFFF), which is also the length of the
// longest valid prefix; -1 when the whole text is valid. NUL is a valid character.
qsizetype indexOfInvalidUtf8(QByteArrayView text);

// How many bytes at the end of text begin a character that would need more bytes than are
// left (0 to 3). Text that arrives in pieces is checked up to them; they are checked with the
// piece that follows, so the first bad byte is found where indexOfInvalidUtf8 would find it
// in the whole text.
qsizetype unfinishedCharacterLength(QByteArrayView text);

} // namespace pelko
