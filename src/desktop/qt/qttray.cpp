#include "desktop/qt/qttray.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace pelko {

QtTray::QtTray(const QIcon &normal, const QIcon &alternate, QObject *parent)
    : QtTray(normal, alternate, TrayHostWatcher::Source::Desktop, parent)
{}

QtTray::QtTray(const QIcon &normal, const QIcon &alternate, TrayHostWatcher::Source hosts, QObject *parent)
    : Tray(parent)
    , m_normal(normal)
    , m_alternate(alternate)
    , m_hosts(hosts)
    , m_filter(QApplication::doubleClickInterval())
{
    m_clock.start();
    m_available = isAvailable();
    connect(&m_hosts, &TrayHostWatcher::statusNotifierHostChanged, this, [this] { onHostChanged(); });
    connect(&m_hosts, &TrayHostWatcher::statusNotifierHostSettled, this, &Tray::availabilityKnown);
    connect(&m_hosts, &TrayHostWatcher::xembedHostChanged, this, [this] { onHostChanged(); });
    // A new watcher knows nothing of the items the old one had.
    connect(&m_hosts, &TrayHostWatcher::statusNotifierWatcherReplaced, this, [this] {
        if (m_route == Route::StatusNotifier && m_icon && m_icon->isVisible()) {
            m_icon->hide();
            m_icon->show();
        }
    });
}

QtTray::~QtTray()
{
    if (m_icon)
        m_icon->hide();
}

void QtTray::makeIcon()
{
    // Qt takes the StatusNotifierItem route whenever a host is registered at this moment.
    m_route = m_hosts.hasStatusNotifierHost() ? Route::StatusNotifier : Route::XEmbed;
    m_icon = new QSystemTrayIcon(m_normal, this);
    m_icon->setToolTip(QStringLiteral("Pelko"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
}

bool QtTray::isAvailable() const
{
    switch (m_route) {
    case Route::StatusNotifier:
        return m_hosts.hasStatusNotifierHost();
    case Route::XEmbed:
        return m_hosts.hasXEmbedHost();
    case Route::Undecided:
        break;
    }
    return m_hosts.hasStatusNotifierHost() || m_hosts.hasXEmbedHost();
}

bool QtTray::isAvailabilityKnown() const
{
    return !m_hosts.isStatusNotifierHostPending();
}

bool QtTray::isShown() const
{
    return m_icon && m_icon->isVisible() && isAvailable();
}

void QtTray::add()
{
    if (!isAvailable())
        return;
    if (!m_icon)
        makeIcon();
    m_icon->setIcon(m_normal);
    m_icon->show();
}

void QtTray::setPicture(Picture picture)
{
    if (m_icon)
        m_icon->setIcon(picture == Picture::Alternate ? m_alternate : m_normal);
}

void QtTray::remove()
{
    if (m_icon)
        m_icon->hide();
}

void QtTray::setMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

void QtTray::onHostChanged()
{
    const bool available = isAvailable();
    if (available == m_available)
        return;
    m_available = available;
    emit availabilityChanged(available);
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
