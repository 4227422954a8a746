#pragma once

#include "quoting/lineconversion.h"

#include <optional>

namespace pelko {

class SettingsStore;

// The main window's choices at the moment a command runs; the filter takes them from the store,
// as the window last saved them.
struct QuoteChoices
{
    QString Mark;                   // the quote mark, or "（なし）"
    QString Line;                   // the rule-line text, or "（なし）"
    std::optional<LineStyle> Style; // nullopt when no line form is selected
    bool Decorate = false;          // "HTMLタグを付加する"
    TagSettings Tags;
};

// Text that leaves the program uses the desktop's line end: a CR LF at the end of lineEnd
// becomes LF unless keepCrLf. "<br>" alone stays as it is.
QString platformLineEnd(const QString &lineEnd, bool keepCrLf);
// Whether the store's "System"/"LineBreak" asks for CR LF.
bool storeKeepsCrLf(const SettingsStore &store);
QString platformLineEnd(const QString &lineEnd, const SettingsStore &store);

// The options of one run. The widths come from the store, read only when used, and
// fall back to their defaults when the stored text is no 16-bit whole number. With no
// line form selected the run quotes plainly rather than producing nothing, and a list
// without a selection (an empty text) counts as "（なし）".
QuoteOptions gatherQuoteOptions(const QuoteChoices &choices, const SettingsStore &store, bool decorate,
                                const QString &lineEnd);

} // namespace pelko
