#pragma once

#include "platform/desktopclipboard.h"
#include "platform/platform.h"
#include "platform/qtcolorchooser.h"
#include "platform/qtdialogs.h"
#include "platform/qtfontfamilies.h"
#include "platform/qtshell.h"
#include "platform/qttray.h"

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
