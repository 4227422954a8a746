#include "platform/globalshortcut.h"

#include "platform/x11keygrab.h"

#include <QGuiApplication>

namespace pelko {

std::unique_ptr<GlobalShortcut> createGlobalShortcut(QObject *parent)
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            return std::make_unique<X11KeyGrab>(connection, parent);
    }
    return nullptr;
}

} // namespace pelko
