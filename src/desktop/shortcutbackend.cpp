#include "desktop/shortcutbackend.h"

#include "desktop/dbus/kglobalaccelshortcut.h"
#include "desktop/dbus/portalshortcut.h"
#include "desktop/fallbackshortcut.h"
#include "desktop/sessionplatform.h"
#include "desktop/x11/x11keygrab.h"

#include <QGuiApplication>

namespace pelko {

std::unique_ptr<GlobalShortcut> createGlobalShortcut(QObject *parent)
{
    std::vector<std::unique_ptr<GlobalShortcut>> candidates;
    // KDE's own service first where it runs: Plasma's portal binds nothing for a program
    // outside a sandbox and opens the system settings' shortcut page instead.
    if (KGlobalAccelShortcut::isOffered())
        candidates.push_back(std::make_unique<KGlobalAccelShortcut>());
    if (PortalShortcut::isOffered())
        candidates.push_back(std::make_unique<PortalShortcut>());
    // On a Wayland session the program runs on XWayland, which hands keys to X clients only
    // while one of their windows has the focus: a grab there would seem held and never fire.
    const bool waylandSession = isWaylandSession();
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!waylandSession && x11 && x11->connection())
        candidates.push_back(std::make_unique<X11KeyGrab>(x11->connection()));

    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1) {
        candidates.front()->setParent(parent);
        return std::move(candidates.front());
    }
    return std::make_unique<FallbackShortcut>(std::move(candidates), parent);
}

} // namespace pelko
