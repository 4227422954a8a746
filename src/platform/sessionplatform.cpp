#include "platform/sessionplatform.h"

namespace pelko {

QByteArray chooseQpaPlatform(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                             const QByteArray &sessionType)
{
    if (!qtQpaPlatform.isEmpty())
        return QByteArray();
    if (waylandDisplay.isEmpty() && sessionType != "wayland")
        return QByteArray();
    return QByteArrayLiteral("xcb;wayland");
}

} // namespace pelko
