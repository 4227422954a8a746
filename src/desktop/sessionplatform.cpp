/*
 * Judges the desktop session from environment values handed in as arguments; only the overload
 * without arguments reads the environment itself, and it then defers to the two-argument one.
 */
#include "desktop/sessionplatform.h"

#include <QList>
#include <QtGlobal>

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

bool isWaylandSession()
{
    return isWaylandSession(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
}

bool emptyReadMayNeedFocus(bool waylandSession, const QByteArray &currentDesktop, bool windowActive)
{
    if (!waylandSession || windowActive)
        return false;
    // A colon-separated list, such as "ubuntu:GNOME".
    for (const QByteArray &desktop : currentDesktop.split(':')) {
        // Entries are compared whole and in any case: "ubuntu:GNOME" matches on its second entry,
        // "GNOME-Classic" alone does not. An empty list matches nothing.
        if (desktop.compare("GNOME", Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

} // namespace pelko
