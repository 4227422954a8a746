#pragma once

#include "desktop/readdeadline.h"
#include "platform/clipboard.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace pelko {

// The Wayland clipboard through a data-control protocol (ext_data_control_manager_v1, or
// zwlr_data_control_manager_v1 of wlroots and KWin), on a connection of its own to the
// compositor named by WAYLAND_DISPLAY. Unlike an ordinary Wayland or XWayland client it
// reads and sets the clipboard without a surface and without the keyboard focus, so that
// a click on the tray icon can quote while another program's window is active, whichever
// Qt platform the windows run on.
//
// The connection is driven from Qt's event loop (a socket notifier on the display's file
// descriptor). A quotation that is set stays on offer until another client takes the
// selection; each paste is written through its pipe without blocking, so that a large text
// or a slow reader does not stop the window. Reading is synchronous, as the quote command
// is, but the other client's data is taken on a worker thread while the event loop goes on
// (see BackgroundRead), within a limit on silence and one on the whole transfer.
class WaylandDataControlClipboard : public Clipboard
{
public:
    // A clipboard on the compositor that WAYLAND_DISPLAY names, or nullptr when it is not
    // set, the compositor cannot be reached, or it offers neither protocol or no seat.
    static std::unique_ptr<WaylandDataControlClipboard> connectToCompositor();
    ~WaylandDataControlClipboard() override;

    QString text() const override;
    ClipboardText readText() const override;
    ClipboardUtf8Text readUtf8Text() const override;
    ClipboardUtf8Text readUtf8Pieces(Utf8TextSink &sink) const override;
    void clear() override;
    void setText(const QString &text) override;
    void setUtf8Text(const QByteArray &utf8) override;

    // The manager interface in use, for the log: "ext_data_control_manager_v1" or
    // "zwlr_data_control_manager_v1".
    QByteArray protocolName() const;
    // False once the compositor has closed the connection or withdrawn the seat; the
    // program then falls back to Qt's clipboard.
    bool isUsable() const;
    void setReadLimits(const ReadLimits &limits);

    // The text types a quotation is offered under: those Qt offers on X11.
    static QStringList offeredTypes();
    // The offered type to read, in order of preference; empty when none is text.
    static QByteArray chooseTextType(const QList<QByteArray> &offered);
    // Text of that type as Unicode: STRING is Latin-1, the others UTF-8; nullopt for bytes
    // that are not well-formed UTF-8.
    static std::optional<QString> decodeText(const QByteArray &type, const QByteArray &data);
    // The same text as UTF-8: the bytes themselves unless the type is STRING.
    static std::optional<QByteArray> textAsUtf8(const QByteArray &type, QByteArray data);

    // What came through a pipe until its writer closed it.
    struct Received
    {
        QByteArray data;
        ClipboardProblem problem = ClipboardProblem::None;
    };
    // Reads fd to its end within the limits (NoAnswer when one runs out, TooLarge beyond
    // mostBytes); Interrupted when cancelFd, if not -1, becomes readable.
    static Received readPipe(int fd, const ReadLimits &limits, int cancelFd = -1);
    // The same read, handing each piece to take as it comes; a problem take returns ends it.
    static ClipboardProblem readPipe(int fd, const ReadLimits &limits, int cancelFd,
                                     const std::function<ClipboardProblem(QByteArrayView)> &take);

    struct Connection;

private:
    explicit WaylandDataControlClipboard(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
    ReadLimits m_limits;
};

} // namespace pelko
