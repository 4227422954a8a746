#include "desktop/sessionplatform.h"

#include <QList>

namespace pelko {

QByteArray chooseQpaPlatform(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                             const QByteArray &sessionType)
{
    if (!qtQpaPlatform.isEmpty())
        return QByteArray();
    if (!isWaylandSession(waylandDisplay, sessionType))
        return QByteArray();
    return QByteArrayLiteral("xcb;wayland");
}

bool isWaylandSession(const QByteArray &waylandDisplay, const QByteArray &sessionType)
{
    return !waylandDisplay.isEmpty() || sessionType == "wayland";
}

bool emptyReadMayNeedFocus(bool waylandSession, const QByteArray &currentDesktop, bool windowActive)
{
    if (!waylandSession || windowActive)
        return false;
    // A colon-separated list, such as "ubuntu:GNOME".
    for (const QByteArray &desktop : currentDesktop.split(':')) {
        if (desktop.compare("GNOME", Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

} // namespace pelko
