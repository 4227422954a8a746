#include "platform/globalshortcut.h"

#include "platform/portalshortcut.h"
#include "platform/x11keygrab.h"

#include <QGuiApplication>

namespace pelko {

std::unique_ptr<GlobalShortcut> createGlobalShortcut(QObject *parent)
{
    if (PortalShortcut::isOffered())
        return std::make_unique<PortalShortcut>(QDBusConnection::sessionBus(), parent);
    // On a Wayland session the program runs on XWayland, which hands keys to X clients only
    // while one of their windows has the focus: a grab there would seem held and never fire.
    const bool waylandSession =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession)
        return nullptr;
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            return std::make_unique<X11KeyGrab>(connection, parent);
    }
    return nullptr;
}

} // namespace pelko
