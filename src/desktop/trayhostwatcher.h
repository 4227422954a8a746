#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QDBusServiceWatcher;

namespace pelko {

// Watches for the two kinds of tray host a Linux desktop may have, without asking
// QSystemTrayIcon: Qt decides once per process, the first time it is asked, whether the
// StatusNotifierItem route exists, so asking before a late panel has started would keep
// the program off that panel for good.
//
// - StatusNotifierItem (KDE Plasma, swaybar, waybar, GNOME's AppIndicator extension, most
//   panels today): the owner of org.kde.StatusNotifierWatcher on the session bus, with a
//   host registered there.
// - XEmbed (older X11 panels, trayer, stalonetray): the owner of the X selection
//   _NET_SYSTEM_TRAY_S<screen>, on the xcb platform only; XFixes tells of every change.
class TrayHostWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Desktop watches the session bus and the X server; Nothing leaves the hosts to the
    // setters below (for tests).
    enum class Source { Desktop, Nothing };

    explicit TrayHostWatcher(Source source = Source::Desktop, QObject *parent = nullptr);
    ~TrayHostWatcher() override;

    bool hasStatusNotifierHost() const { return m_statusNotifierHost; }
    // True from the start until the session bus has first answered whether a host is
    // registered (or the question timed out); statusNotifierHostSettled() then follows.
    bool isStatusNotifierHostPending() const { return m_statusNotifierPending; }
    bool hasXEmbedHost() const { return m_xembedHost; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    void setStatusNotifierHost(bool present);
    void setXEmbedHost(bool present);

signals:
    void statusNotifierHostChanged(bool present);
    // The first answer came, after statusNotifierHostChanged() if it found a host.
    void statusNotifierHostSettled();
    // The watcher was replaced by another one without a gap: items must register again.
    void statusNotifierWatcherReplaced();
    void xembedHostChanged(bool present);

private:
    Q_SLOT void checkStatusNotifierHost();
    bool watchXEmbedSelection();

    QDBusServiceWatcher *m_serviceWatcher = nullptr;
    bool m_statusNotifierHost = false;
    bool m_statusNotifierPending = false;
    quint64 m_lastQuestion = 0;
    bool m_xembedHost = false;
    // The X selection's atom and the first event number of XFixes; 0 without X.
    quint32 m_trayAtom = 0;
    quint8 m_xfixesFirstEvent = 0;
};

} // namespace pelko
