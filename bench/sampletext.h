#pragma once

#include <QByteArray>

namespace pelko {

// A deterministic UTF-8 text of exactly size bytes: lines of mixed Japanese and ASCII, some
// empty, some with leading half- or full-width spaces, each ending with LF. The same size always
// gives the same bytes, so separate programs and runs measure the same input.
QByteArray sampleText(qsizetype size);

} // namespace pelko
