#include "platform/qttray.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace pelko {

QtTray::QtTray(const QIcon &normal, const QIcon &alternate, QObject *parent)
    : Tray(parent)
    , m_normal(normal)
    , m_alternate(alternate)
    , m_icon(new QSystemTrayIcon(normal, this))
    , m_filter(QApplication::doubleClickInterval())
{
    m_icon->setToolTip(QStringLiteral("Pelko"));
    m_clock.start();
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
}

QtTray::~QtTray()
{
    m_icon->hide();
}

bool QtTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTray::isShown() const
{
    return m_icon->isVisible();
}

void QtTray::add()
{
    m_icon->setIcon(m_normal);
    m_icon->show();
}

void QtTray::setPicture(Picture picture)
{
    m_icon->setIcon(picture == Picture::Alternate ? m_alternate : m_normal);
}

void QtTray::remove()
{
    m_icon->hide();
}

void QtTray::setMenu(QMenu *menu)
{
    m_icon->setContextMenu(menu);
}

void QtTray::onActivated(int reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (m_filter.acceptPress(m_clock.elapsed()))
            emit leftPressed();
        break;
    default:
        // The double click has already been delivered as its first press; the right
        // press shows the menu without us.
        break;
    }
}

} // namespace pelko
