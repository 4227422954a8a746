#pragma once

#include "platform/globalshortcut.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace pelko {

// The X11 keysym for a Qt key, or nullopt for keys that have none here (modifiers alone,
// unknown keys). Letters give their lower-case keysym, as X key maps list them.
std::optional<std::uint32_t> keysymForKey(Qt::Key key);
// The X core modifier mask for Qt's modifiers (Ctrl, Shift, Alt = Mod1, Meta = Mod4).
std::uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers);

// A passive grab of one key combination on the root window of Qt's xcb connection. The
// grab is taken with NumLock and CapsLock in every combination too, since X matches the
// modifier state exactly. A grab another client holds fails with BadAccess: Taken.
class X11KeyGrab : public GlobalShortcut, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // connection: Qt's own (QNativeInterface::QX11Application); its events reach the
    // program's native event filters.
    X11KeyGrab(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11KeyGrab() override;

    State bind(const QKeySequence &keys) override;
    Availability probe(const QKeySequence &keys) override;
    State state() const override { return m_state; }
    QString backendName() const override { return QStringLiteral("x11"); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab
    {
        QList<std::uint8_t> keycodes;
        std::uint16_t modifiers = 0;
        std::uint16_t numLock = 0; // the modifier bit NumLock sets on this keyboard map
    };
    // The key codes and modifiers for keys; nullopt when the keyboard has no key for them.
    std::optional<Grab> resolve(const QKeySequence &keys) const;
    // Grabs every key code in every lock variant; on any error releases what it took.
    State grab(const Grab &grab);
    void ungrab(const Grab &grab);
    static QList<std::uint16_t> lockVariants(const Grab &grab);

    // Whether a press of the held keys is the keyboard repeating a key that is held down.
    bool isRepeat(std::uint32_t time);

    xcb_connection_t *m_connection;
    std::uint32_t m_root = 0;
    std::optional<Grab> m_held;
    State m_state = State::Released;
    // The held keys are down: pressed, and no release seen since.
    bool m_keyDown = false;
    std::uint32_t m_lastPressTime = 0;
    std::uint32_t m_releaseTime = 0;
};

} // namespace pelko
