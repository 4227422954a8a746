#pragma once

#include "commands/quotecommand.h"

#include <QStringView>
#include <initializer_list>

namespace pelko {

class Shell;

enum class TestPageWrite {
    Written,
    Failed,       // the page could not be written; a page of an earlier run is left as it was
    UnsafeFolder, // the folder is a link, not the user's, or others may write to it: nothing written
};

// Writes the page privately and atomically: the folder is made when missing (mode 0700),
// the file is replaced whole, mode 0600, UTF-8 with a byte order mark so that browsers
// read the Japanese text. Only a folder of the user's that nobody else can write to is
// written to, and a link at the page's name is replaced, never written through. The page
// comes in pieces (its first line, the quotation, its last line), written one after the
// other, so that a large quotation is not copied into a page first. An unpaired surrogate,
// which has no UTF-8 form, is written as U+FFFD.
TestPageWrite writeTestPage(const QString &path, std::initializer_list<QStringView> pieces);

// Quotes the clipboard text, always decorated and with "<br>" line ends, into the test
// page and opens it in the browser, with the wait cursor up while it works. The clipboard
// is only read. A page that cannot be written, or opened, is told of in a message box that
// names it.
void ShowTestPage(const QuoteChoices &choices, Dialogs &dialogs, const Clipboard &clipboard, Shell &shell,
                  const SettingsStore &store);

QString testPageWriteFailedMessage(const QString &path);
// The folder is one the page is not written to (see writeTestPage).
QString testPageUnsafeFolderMessage(const QString &path);
// The page was written but no browser could be started for it: the user can open it by hand.
QString testPageOpenFailedMessage(const QString &path);

} // namespace pelko
