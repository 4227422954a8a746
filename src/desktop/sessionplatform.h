#pragma once

#include <QByteArray>

namespace pelko {

// The Qt platform plugin list the program asks for, or an empty text to leave Qt's
// choice. On a Wayland session the program runs on XWayland, falling back to Wayland where
// there is no X server; a QT_QPA_PLATFORM set by the user wins. Neither lets an unfocused
// program read the clipboard on most compositors (sway and KWin hand the clipboard to
// XWayland only while an X11 window is focused; mutter bridges it whatever has the focus),
// so where the compositor offers data-control the clipboard goes through that instead
// (DesktopClipboard). XWayland stays the default for the windows: its tray (XEmbed or
// StatusNotifierItem) and window placement behave as on X11.
QByteArray chooseQpaPlatform(const QByteArray &qtQpaPlatform, const QByteArray &waylandDisplay,
                             const QByteArray &sessionType);

// Whether the session is a Wayland one, from WAYLAND_DISPLAY and XDG_SESSION_TYPE.
bool isWaylandSession(const QByteArray &waylandDisplay, const QByteArray &sessionType);
// The same for this program's own environment.
bool isWaylandSession();

// Whether an empty clipboard read is owed to the desktop rather than to the clipboard: on
// a Wayland session without the data-control route, while none of the program's windows is
// active. GNOME (mutter) bridges the clipboard to XWayland whatever has the focus, so
// there an empty read is an empty clipboard. currentDesktop is XDG_CURRENT_DESKTOP.
bool emptyReadMayNeedFocus(bool waylandSession, const QByteArray &currentDesktop, bool windowActive);

} // namespace pelko
