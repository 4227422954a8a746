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

// Clipboard text uses the desktop's line end: a CR LF at the end of lineEnd becomes LF
// unless the store's "System"/"LineBreak" is "CRLF". "<br>" alone stays as it is.
QString PlatformLineEnd(const QString &lineEnd, const SettingsStore &store);

// The options of one run. The widths come from the store, read only when used, and
// fall back to their defaults when the stored text is no 16-bit whole number. With no
// line form selected the run quotes plainly rather than producing nothing.
QuoteOptions GatherQuoteOptions(const QuoteChoices &choices, const SettingsStore &store, bool decorate,
                                const QString &lineEnd);

// Quotes the clipboard text into the clipboard and confirms when "AddCheck" is 1.
// An empty clipboard gets a warning and is left alone.
void QuoteClipboard(const QuoteChoices &choices, Dialogs &dialogs, Clipboard &clipboard,
                    const SettingsStore &store);

} // namespace pelko
