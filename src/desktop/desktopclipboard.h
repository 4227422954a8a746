#pragma once

#include "desktop/qt/qtclipboard.h"
#include "platform/clipboard.h"

#include <memory>

namespace pelko {

class WaylandDataControlClipboard;

// The clipboard the program uses: on a Wayland desktop that offers a data-control
// protocol, that route, which needs no focus; elsewhere, and should the compositor drop
// that connection, Qt's clipboard on the platform the windows run on.
class DesktopClipboard : public Clipboard
{
public:
    // Probes the compositor named by WAYLAND_DISPLAY, if any. Construct after QApplication.
    DesktopClipboard();
    ~DesktopClipboard() override;

    QString text() const override;
    void clear() override;
    void setText(const QString &text) override;
    void setUtf8Text(const QByteArray &utf8) override;
    bool readNeededFocus() const override { return m_readNeededFocus; }

    // Whether the data-control route is in use, for the log.
    bool usesDataControl() const;

private:
    Clipboard &current() const;

    QtClipboard m_qt;
    std::unique_ptr<WaylandDataControlClipboard> m_dataControl;
    mutable bool m_readNeededFocus = false;
};

} // namespace pelko
