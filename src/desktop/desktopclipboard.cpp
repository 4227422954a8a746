/*
 * Picks a route for each clipboard operation: Wayland data control where it is usable, for reads
 * on X11 a connection of its own on a worker thread, and otherwise Qt's clipboard. The three kinds
 * of read share readThrough(), which turns away overlapping reads, falls back to Qt and marks
 * empty results that may come from missing focus. A route that cannot serve a read says so with
 * Unavailable, and that value alone triggers the fallback. Writing and clearing go straight to
 * current().
 */
#include "desktop/desktopclipboard.h"

#include "desktop/backgroundread.h"
#include "desktop/sessionplatform.h"
#include "desktop/x11/x11selectionreader.h"

#include <QClipboard>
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
    // The else before the #endif takes the line after it as its branch; in a build without data
    // control that line stands alone and always runs.
    if (m_dataControl)
        qCDebug(clipboardLog) << "clipboard through" << m_dataControl->protocolName();
    else
#endif
        qCDebug(clipboardLog) << "clipboard through Qt on" << QGuiApplication::platformName();
}

// Defined here, where WaylandDataControlClipboard is a complete type.
DesktopClipboard::~DesktopClipboard() = default;

bool DesktopClipboard::usesDataControl() const
{
#ifdef PELKO_WAYLAND_DATA_CONTROL
    // Asked at each use, so a connection that stops being usable sends later operations to Qt's
    // clipboard.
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
    // Reads call this from const methods while clear() and the setters need an object they can
    // change, hence the cast.
    return const_cast<QtClipboard &>(m_qt);
}

void DesktopClipboard::setReadLimits(const ReadLimits &limits)
{
    // Kept for the X11 route, which makes a new reader with these limits for each read.
    m_limits = limits;
#ifdef PELKO_WAYLAND_DATA_CONTROL
    if (m_dataControl)
        m_dataControl->setReadLimits(limits);
#endif
}

QString DesktopClipboard::text() const
{
    // Drops the problem: a caller that must tell a busy or failed read from an empty clipboard
    // needs readText().
    return readText().text;
}

ClipboardText DesktopClipboard::readText() const
{
    return readThrough<ClipboardText>([](const Clipboard &clipboard) { return clipboard.readText(); },
                                      [this] { return readThroughX11(); });
}

ClipboardUtf8Text DesktopClipboard::readUtf8Text() const
{
    return readThrough<ClipboardUtf8Text>([](const Clipboard &clipboard) { return clipboard.readUtf8Text(); },
                                          [this] { return readUtf8ThroughX11(); });
}

ClipboardUtf8Text DesktopClipboard::readUtf8Pieces(Utf8TextSink &sink) const
{
    // The data-control route and the X11 reader hand the pieces over on their worker as they
    // come; the clipboard of Qt's, which this thread must read, has the whole text at once.
    return readThrough<ClipboardUtf8Text>(
        [this, &sink](const Clipboard &clipboard) {
            // readThrough() passes either the data-control clipboard or m_qt itself, so comparing
            // addresses tells the two apart.
            return &clipboard == &m_qt ? readPiecesThroughQt(m_qt, sink) : clipboard.readUtf8Pieces(sink);
        },
        [this, &sink] { return readPiecesThroughX11(sink); });
}

ClipboardUtf8Text DesktopClipboard::readPiecesThroughQt(const Clipboard &qt, Utf8TextSink &sink)
{
    ClipboardUtf8Text read = qt.readUtf8Text();
    // With no text the sink is not called, and the problem of the read is returned as it is.
    if (!read.utf8.isEmpty()) {
        // Held in a local because handOver() takes only a view, which must stay valid until it
        // returns. The result goes back without the text, which the sink has received.
        const QByteArray utf8 = std::move(read.utf8);
        read.utf8 = QByteArray();
        read.problem = BackgroundRead::handOver(utf8, sink);
    }
    return read;
}

template<typename Read, typename ThroughClipboard, typename ThroughX11>
Read DesktopClipboard::readThrough(const ThroughClipboard &throughClipboard,
                                   const ThroughX11 &throughX11) const
{
    // Asked again from an event handled while a read waits: that read is still under way.
    if (BackgroundRead::isRunning()) {
        Read busy;
        busy.problem = ClipboardProblem::Busy;
        return busy;
    }
    // Kept for the focus test below, since the route may stop being usable while the read waits.
    const bool dataControl = usesDataControl();
    Read result = dataControl ? throughClipboard(current()) : throughX11();
    // Other problems are final: a read that was interrupted or found no text is not repeated
    // through Qt here.
    if (result.problem == ClipboardProblem::Unavailable)
        result = throughClipboard(m_qt);
    // Data control sees the clipboard without keyboard focus, so an empty result from it is taken
    // as truly empty.
    if (result.problem == ClipboardProblem::NoText && !dataControl &&
        emptyReadMayNeedFocus(isWaylandSession(), qgetenv("XDG_CURRENT_DESKTOP"),
                              QGuiApplication::applicationState() == Qt::ApplicationActive))
        result.problem = ClipboardProblem::NeedsFocus;
    // Describes the last read that was carried out; one turned away as Busy leaves it unchanged.
    m_readNeededFocus = result.problem == ClipboardProblem::NeedsFocus;
    return result;
}

// When true, the three X11 methods answer Unavailable without making a reader, and readThrough()
// goes on to Qt.
bool DesktopClipboard::x11ReadIsOwn() const
{
    // Qt's X11 clipboard waits for the other program with the event loop stopped. Text that
    // the program holds itself Qt has at hand.
    return QGuiApplication::platformName() != QLatin1String("xcb") ||
           QGuiApplication::clipboard()->ownsClipboard();
}

ClipboardText DesktopClipboard::readThroughX11() const
{
    if (x11ReadIsOwn())
        return {QString(), ClipboardProblem::Unavailable};
    const X11SelectionReader reader(qgetenv("DISPLAY"), m_limits);
    // The reader can be captured by reference because run() returns only after the job has ended.
    ClipboardText result = BackgroundRead::run([&reader](int cancelFd) { return reader.read(cancelFd); });
    if (result.problem == ClipboardProblem::Unavailable)
        qCDebug(clipboardLog) << "no X connection of its own for the clipboard; reading through Qt";
    return result;
}

ClipboardUtf8Text DesktopClipboard::readUtf8ThroughX11() const
{
    ClipboardUtf8Text result;
    result.problem = ClipboardProblem::Unavailable;
    if (x11ReadIsOwn())
        return result;
    const X11SelectionReader reader(qgetenv("DISPLAY"), m_limits);
    result = BackgroundRead::runUtf8([&reader](int cancelFd) { return reader.readUtf8(cancelFd); });
    if (result.problem == ClipboardProblem::Unavailable)
        qCDebug(clipboardLog) << "no X connection of its own for the clipboard; reading through Qt";
    return result;
}

ClipboardUtf8Text DesktopClipboard::readPiecesThroughX11(Utf8TextSink &sink) const
{
    ClipboardUtf8Text result;
    result.problem = ClipboardProblem::Unavailable;
    if (x11ReadIsOwn())
        return result;
    const X11SelectionReader reader(qgetenv("DISPLAY"), m_limits);
    // The text goes to the sink on the worker thread, so the result carries only the problem and
    // its utf8 stays empty.
    result = BackgroundRead::runUtf8([&reader, &sink](int cancelFd) {
        ClipboardUtf8Text read;
        read.problem = reader.readUtf8Pieces(sink, cancelFd);
        return read;
    });
    // After Unavailable, readThrough() starts over through Qt with the same sink, so the reader
    // must report it before handing over a first piece.
    if (result.problem == ClipboardProblem::Unavailable)
        qCDebug(clipboardLog) << "no X connection of its own for the clipboard; reading through Qt";
    return result;
}

void DesktopClipboard::clear()
{
    // Like the two setters below, this runs on the calling thread and does not ask whether a read
    // is under way.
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
