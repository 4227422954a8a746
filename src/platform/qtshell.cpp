#include "platform/qtshell.h"

#include <QDesktopServices>

namespace pelko {

bool QtShell::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace pelko
