#pragma once

#include "desktop/qt/trayclickfilter.h"
#include "desktop/trayhostwatcher.h"
#include "platform/tray.h"

#include <QElapsedTimer>
#include <QIcon>

class QSystemTrayIcon;

namespace pelko {

// The notification-area icon through QSystemTrayIcon.
//
// Qt chooses between its two tray routes (StatusNotifierItem over D-Bus, XEmbed on X11)
// once per process, when the first QSystemTrayIcon is made or availability is first asked,
// and does not look again. So the icon is made only when it is first shown, while a host is
// known to be there (TrayHostWatcher), and whether a tray is available is answered from the
// watcher for the route the icon took.
class QtTray : public Tray
{
    Q_OBJECT

public:
    QtTray(const QIcon &normal, const QIcon &alternate, QObject *parent = nullptr);
    // With hosts of the given source (TrayHostWatcher::Source::Nothing in tests).
    QtTray(const QIcon &normal, const QIcon &alternate, TrayHostWatcher::Source hosts,
           QObject *parent = nullptr);
    ~QtTray() override;

    bool isAvailable() const override;
    bool isAvailabilityKnown() const override;
    bool isShown() const override;
    void add() override;
    void setPicture(Picture picture) override;
    void remove() override;
    void setMenu(QMenu *menu) override;

    TrayHostWatcher &hosts() { return m_hosts; }

private:
    enum class Route { Undecided, StatusNotifier, XEmbed };

    void makeIcon();
    void onActivated(int reason);
    void onHostChanged();

    QIcon m_normal, m_alternate;
    TrayHostWatcher m_hosts;
    QSystemTrayIcon *m_icon = nullptr;
    Route m_route = Route::Undecided;
    QMenu *m_menu = nullptr;
    bool m_available = false;
    TrayClickFilter m_filter;
    QElapsedTimer m_clock;
};

} // namespace pelko
