#pragma once

#include <QByteArray>

namespace pelko {

// The Qt platform plugin list the program asks for, or an empty text to leave Qt's
// choice. On a Wayland session only the focused window may read the clipboard, so a
// click on the tray icon could not quote; the program runs on XWayland instead, falling
// back to Wayland where there is no X server. A QT_QPA_PLATFORM set by the user wins.
QByteArray chooseQpaPlatform(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                             const QByteArray &sessionType);

} // namespace pelko
