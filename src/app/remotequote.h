#pragma once

#include <QString>

namespace pelko {

class SingleInstance;

// pelko --quote: asks the running copy to quote, or starts one in the tray (program, with
// --tray) and asks it. Returns the exit status (ExitQuoted or ExitNotQuoted); the reason for
// ExitNotQuoted goes to standard error in one line. Needs a QCoreApplication.
int quoteThroughRunningCopy(SingleInstance &instance, const QString &program);

// pelko --quit: asks the running copy to end (on the session bus, else through its socket)
// and waits until it has. Returns 0 once it ended, 1 when none runs or it did not end; the
// reason for 1 goes to standard error in one line. Needs a QCoreApplication.
int quitRunningCopy(SingleInstance &instance, const QString &appId);

} // namespace pelko
