#pragma once

#include "platform/globalshortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QKeySequence>
#include <QStringList>
#include <functional>

namespace pelko {

// KDE's global shortcut service (org.kde.kglobalaccel, inside KWin on Plasma 5.27): the
// program's action is registered, the keys are set on it, and the component's
// globalShortcutPressed signal for it is activated(). Every answer comes later: bind()
// returns Pending (Released for no keys never bound), stateChanged() follows; keys that
// another component holds come back unset: Taken.
class KGlobalAccelShortcut : public GlobalShortcut
{
    Q_OBJECT

public:
    explicit KGlobalAccelShortcut(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);

    // Whether the service runs on the bus now (it is not started for the asking: outside
    // Plasma it would compete with the desktop's own shortcuts).
    static bool isOffered(QDBusConnection bus = QDBusConnection::sessionBus());

    State bind(const QKeySequence &keys) override;
    State state() const override { return m_state; }
    QString backendName() const override { return QStringLiteral("kglobalaccel"); }

    // The action's id as the service knows it: component, action, and their readable names.
    static QStringList actionId();

private slots:
    void shortcutPressed(const QString &component, const QString &action, qlonglong timestamp);

private:
    void callService(const QDBusMessage &call, std::function<void(const QDBusMessage &)> answered);
    void registerAction();
    void setShortcut();
    State setState(State state);

    QDBusConnection m_bus;
    QKeySequence m_keys;
    quint64 m_request = 0;
    bool m_registered = false;
    State m_state = State::Released;
};

} // namespace pelko
