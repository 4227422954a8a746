#pragma once

#include <QString>

namespace pelko {

class SingleInstance;

// pelko --quote: asks the running copy to quote, or starts one in the tray (program, with
// --tray) and asks it. Returns the exit status (ExitQuoted or ExitNotQuoted); the reason for
// ExitNotQuoted goes to standard error in one line. Needs a QCoreApplication.
int quoteThroughRunningCopy(SingleInstance &instance, const QString &program);

} // namespace pelko
