#pragma once

#include "quoting/lineconversion.h"

#include <optional>

namespace pelko {

class Clipboard;
class Dialogs;
class SettingsStore;

// The main window's choices at the moment a command runs.
struct QuoteChoices
{
    QString Mark;                   // the quote mark, or "（なし）"
    QString Line;                   // the rule-line text, or "（なし）"
    std::optional<LineStyle> Style; // nullopt when no line form is selected
    bool Decorate = false;          // "HTMLタグを付加する"
    TagSettings Tags;
};

QString InvalidClipboardMessage(); // "クリップボードに格納されているデータが無効です。"
QString QuotedMessage();           // "引用符をつけましたよ～"
QString TooLargeMessage();         // the quotation would not fit in memory

// Clipboard text uses the desktop's line end: a CR LF at the end of lineEnd becomes LF
// unless the store's "System"/"LineBreak" is "CRLF". "<br>" alone stays as it is.
QString PlatformLineEnd(const QString &lineEnd, const SettingsStore &store);

// The options of one run. The widths come from the store, read only when used, and
// fall back to their defaults when the stored text is no 16-bit whole number. With no
// line form selected the run quotes plainly rather than producing nothing, and a list
// without a selection (an empty text) counts as "（なし）".
QuoteOptions GatherQuoteOptions(const QuoteChoices &choices, const SettingsStore &store, bool decorate,
                                const QString &lineEnd);

// An upper bound of QuoteText(text, options, PlatformTextRules).size(), worked out without
// building the quotation; the largest qsizetype when the bound is larger still.
qsizetype QuotationSizeBound(const QString &text, const QuoteOptions &options);

// Whether a quotation of that many code units may be built: at most 2^31 - 1 (more than
// the programs that paste it could take), and it must fit, with the UTF-8 copy that each
// paste makes, into the memory the system has available now.
bool QuotationFits(qsizetype codeUnits);

// QuoteText(text, options, PlatformTextRules), or nullopt when the quotation does not fit.
std::optional<QString> QuoteIfItFits(const QString &text, const QuoteOptions &options);
// The same quotation in UTF-8, made from the text's UTF-8 form; the text is given up on the
// way so that it and the quotation are not held in UTF-16 at once. A lone surrogate in the
// text, which UTF-8 cannot carry, would be replaced: such texts go through QuoteIfItFits.
std::optional<QByteArray> QuoteUtf8IfItFits(QString text, const QuoteOptions &options);

// Quotes the clipboard text into the clipboard and confirms when "AddCheck" is 1, with the
// wait cursor up while it works. An empty clipboard, or a quotation too large to build,
// gets a warning, and the clipboard is left alone.
void QuoteClipboard(const QuoteChoices &choices, Dialogs &dialogs, Clipboard &clipboard,
                    const SettingsStore &store);

} // namespace pelko
