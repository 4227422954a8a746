#pragma once

#include <QByteArrayView>

namespace pelko {

// The offset of the first byte that does not start a well-formed UTF-8 sequence (or starts one
// that is cut short, overlong, a surrogate or above U+10FFFF), which is also the length of the
// longest valid prefix; -1 when the whole text is valid. NUL is a valid character.
qsizetype indexOfInvalidUtf8(QByteArrayView text);

} // namespace pelko
