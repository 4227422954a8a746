#pragma once

#include "platform/clipboard.h"
#include "settings/quotesettings.h"

#include <functional>
#include <optional>

namespace pelko {

class Dialogs;
class SettingsStore;

QString invalidClipboardMessage(); // "クリップボードに格納されているデータが無効です。"
QString quotedMessage();           // "引用符をつけましたよ～"
QString tooLargeMessage();         // the quotation would not fit in memory
// The desktop lets the program read the clipboard only while its window is active.
QString needsFocusMessage();
// The program holding the clipboard did not hand its text over in time.
QString noAnswerMessage();
// The program holding the clipboard ended before it had handed its text over.
QString ownerGoneMessage();

// The warning for a read of the clipboard that brought no text; empty when no box is due (a
// read was under way already, or the program is ending).
QString readFailureMessage(ClipboardProblem problem);

// An upper bound of QuoteText(text, options, PlatformTextRules).size(), worked out without
// building the quotation; the largest qsizetype when the bound is larger still.
qsizetype quotationSizeBound(const QString &text, const QuoteOptions &options);

// The same bound in bytes for the quotation of a text in well-formed UTF-8 by quoteUtf8Text.
qsizetype utf8QuotationSizeBound(QByteArrayView utf8, const QuoteOptions &options);

// Whether a quotation of that many code units may be built: at most 2^31 - 1 (more than
// the programs that paste it could take), and it must fit, with the UTF-8 copy that each
// paste makes, into the memory the system has available now.
bool quotationFits(qsizetype codeUnits);

// QuoteText(text, options, PlatformTextRules), or nullopt when the quotation does not fit.
std::optional<QString> quoteIfItFits(const QString &text, const QuoteOptions &options);

// quoteUtf8Text(utf8, options, PlatformTextRules) for well-formed UTF-8, or nullopt when the
// quotation does not fit: in memory, held once, and within the limit of quotationFits.
std::optional<QByteArray> quoteUtf8TextIfItFits(QByteArrayView utf8, const QuoteOptions &options);

// How one run of the quote command ended.
enum class QuoteOutcome {
    Quoted,         // the quotation is on the clipboard
    EmptyClipboard, // the clipboard held no text; nothing changed
    TooLarge,       // the quotation would not fit in memory; nothing changed
    Busy,           // another run was under way, so this one did not start
    NoAnswer,       // the program holding the clipboard did not hand its text over in time
    OwnerGone,      // the program holding the clipboard ended while handing its text over
    InvalidText,    // the clipboard's text was not well-formed UTF-8
};

// Quotes the clipboard text into the clipboard and confirms when "AddCheck" is 1, with the
// wait cursor up while it works. An empty clipboard, text that is not well-formed, or a
// quotation too large to build, gets a warning, and the clipboard is left alone; a read that
// the desktop refused because no window of the program was active, and one that the program
// holding the clipboard did not answer or ended in the middle of, say so instead of calling
// the clipboard empty. While the read waits, the event loop goes on; a run asked for then
// (a second click) does not start and ends as Busy, without a box.
// decided, when given, learns the outcome before any message box opens, so that a caller
// waiting for it need not wait for the user.
QuoteOutcome QuoteClipboard(const QuoteChoices &choices, Dialogs &dialogs, Clipboard &clipboard,
                            const SettingsStore &store,
                            const std::function<void(QuoteOutcome)> &decided = {});

} // namespace pelko
