#pragma once

#include "platform/tray.h"
#include "platform/trayclickfilter.h"

#include <QElapsedTimer>
#include <QIcon>

class QSystemTrayIcon;

namespace pelko {

// The notification-area icon through QSystemTrayIcon.
class QtTray : public Tray
{
    Q_OBJECT

public:
    QtTray(const QIcon &normal, const QIcon &alternate, QObject *parent = nullptr);
    ~QtTray() override;

    bool isAvailable() const override;
    bool isShown() const override;
    void add() override;
    void setPicture(Picture picture) override;
    void remove() override;
    void setMenu(QMenu *menu) override;

private:
    void onActivated(int reason);

    QIcon m_normal, m_alternate;
    QSystemTrayIcon *m_icon;
    TrayClickFilter m_filter;
    QElapsedTimer m_clock;
};

} // namespace pelko
