#pragma once

namespace pelko {

// Maps the Windows Japanese UI fonts the window asks for onto the Japanese fonts a Linux
// desktop has; without it Qt would fall back to a Latin font glyph by glyph.
void installJapaneseFontSubstitutions();

} // namespace pelko
