#pragma once

#include "quoting/quotecommand.h"

namespace pelko {

class Shell;

// The page around the quoted text; lineEnd ends its first and last line.
QString TestPageText(const QString &quoted, const QString &lineEnd);

// Writes the page privately and atomically: the folder is made when missing (mode 0700),
// the file is replaced whole, mode 0600, UTF-8 with a byte order mark so that browsers
// read the Japanese text. False when it could not be written.
bool WriteTestPage(const QString &path, const QString &page);

// Quotes the clipboard text, always decorated and with "<br>" line ends, into the test
// page and opens it in the browser. The clipboard is only read.
void ShowTestPage(const QuoteChoices &choices, Dialogs &dialogs, const Clipboard &clipboard, Shell &shell,
                  const SettingsStore &store);

QString TestPageWriteFailedMessage(const QString &path);

} // namespace pelko
