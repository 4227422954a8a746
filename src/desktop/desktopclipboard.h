#pragma once

#include "desktop/qt/qtclipboard.h"
#include "desktop/readdeadline.h"
#include "platform/clipboard.h"

#include <memory>

namespace pelko {

class WaylandDataControlClipboard;

// The clipboard the program uses: on a Wayland desktop that offers a data-control
// protocol, that route, which needs no focus; elsewhere, and should the compositor drop
// that connection, Qt's clipboard on the platform the windows run on. On X11 another
// program's text is read on an X connection of its own, on a worker thread, while the event
// loop goes on (see BackgroundRead); text the program itself holds comes from Qt.
class DesktopClipboard : public Clipboard
{
public:
    // Probes the compositor named by WAYLAND_DISPLAY, if any. Construct after QApplication.
    DesktopClipboard();
    ~DesktopClipboard() override;

    QString text() const override;
    ClipboardText readText() const override;
    ClipboardUtf8Text readUtf8Text() const override;
    ClipboardUtf8Text readUtf8Pieces(Utf8TextSink &sink) const override;
    void clear() override;
    void setText(const QString &text) override;
    void setUtf8Text(const QByteArray &utf8) override;
    bool readNeededFocus() const override { return m_readNeededFocus; }

    // Whether the data-control route is in use, for the log.
    bool usesDataControl() const;
    // How long a read waits for the program holding the clipboard.
    void setReadLimits(const ReadLimits &limits);

private:
    Clipboard &current() const;
    // Through the data-control route, or the X11 reader, falling back to Qt's clipboard.
    template<typename Read, typename ThroughClipboard, typename ThroughX11>
    Read readThrough(const ThroughClipboard &throughClipboard, const ThroughX11 &throughX11) const;
    // Whether the text is Qt's to give: the program holds it, or the windows are not on X11.
    bool x11ReadIsOwn() const;
    ClipboardText readThroughX11() const;
    ClipboardUtf8Text readUtf8ThroughX11() const;
    ClipboardUtf8Text readPiecesThroughX11(Utf8TextSink &sink) const;
    // Qt's clipboard read on this thread, the text handed to sink on the worker.
    static ClipboardUtf8Text readPiecesThroughQt(const Clipboard &qt, Utf8TextSink &sink);

    QtClipboard m_qt;
    std::unique_ptr<WaylandDataControlClipboard> m_dataControl;
    ReadLimits m_limits;
    mutable bool m_readNeededFocus = false;
};

} // namespace pelko
