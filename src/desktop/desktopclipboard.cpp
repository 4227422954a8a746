#include "desktop/desktopclipboard.h"

#include "desktop/sessionplatform.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#ifdef PELKO_WAYLAND_DATA_CONTROL
#include "desktop/wayland/waylanddatacontrol.h"
#endif

namespace pelko {

// QT_LOGGING_RULES="pelko.clipboard.debug=true" tells which route the clipboard takes.
Q_LOGGING_CATEGORY(clipboardLog, "pelko.clipboard", QtWarningMsg)

#ifndef PELKO_WAYLAND_DATA_CONTROL
// Without libwayland at build time there is no data-control route.
class WaylandDataControlClipboard
{
};
#endif

DesktopClipboard::DesktopClipboard()
{
#ifdef PELKO_WAYLAND_DATA_CONTROL
    m_dataControl = WaylandDataControlClipboard::connectToCompositor();
    if (m_dataControl)
        qCDebug(clipboardLog) << "clipboard through" << m_dataControl->protocolName();
    else
#endif
        qCDebug(clipboardLog) << "clipboard through Qt on" << QGuiApplication::platformName();
}

DesktopClipboard::~DesktopClipboard() = default;

bool DesktopClipboard::usesDataControl() const
{
#ifdef PELKO_WAYLAND_DATA_CONTROL
    return m_dataControl && m_dataControl->isUsable();
#else
    return false;
#endif
}

Clipboard &DesktopClipboard::current() const
{
#ifdef PELKO_WAYLAND_DATA_CONTROL
    if (usesDataControl())
        return *m_dataControl;
#endif
    return const_cast<QtClipboard &>(m_qt);
}

QString DesktopClipboard::text() const
{
    const bool dataControl = usesDataControl();
    const QString result = current().text();
    m_readNeededFocus =
        result.isEmpty() && !dataControl &&
        emptyReadMayNeedFocus(isWaylandSession(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")),
                              qgetenv("XDG_CURRENT_DESKTOP"),
                              QGuiApplication::applicationState() == Qt::ApplicationActive);
    return result;
}

void DesktopClipboard::clear()
{
    current().clear();
}

void DesktopClipboard::setText(const QString &text)
{
    current().setText(text);
}

void DesktopClipboard::setUtf8Text(const QByteArray &utf8)
{
    current().setUtf8Text(utf8);
}

} // namespace pelko
