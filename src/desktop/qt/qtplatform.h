#pragma once

#include "desktop/desktopclipboard.h"
#include "desktop/qt/qtcolorchooser.h"
#include "desktop/qt/qtdialogs.h"
#include "desktop/qt/qtfontfamilies.h"
#include "desktop/qt/qtshell.h"
#include "desktop/qt/qttray.h"
#include "platform/platform.h"

namespace pelko {

// The program's platform services, all on Qt. Construct after QApplication.
class QtPlatform
{
public:
    QtPlatform(const QIcon &normalIcon, const QIcon &alternateIcon);

    Platform platform()
    {
        return Platform{m_dialogs, m_clipboard, m_shell, m_tray, m_colorChooser, m_fontFamilies};
    }
    QtDialogs &dialogs() { return m_dialogs; }

private:
    QtDialogs m_dialogs;
    DesktopClipboard m_clipboard;
    QtShell m_shell;
    QtTray m_tray;
    QtColorChooser m_colorChooser;
    QtFontFamilies m_fontFamilies;
};

} // namespace pelko
