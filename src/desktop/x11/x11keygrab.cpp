/*
 * Takes one key combination as a passive grab on the root window, so that pressing it reaches this
 * program whichever window has the focus, and turns the press into activated(). bind() drops the
 * previous grab, resolves the Qt keys to key codes and modifier bits and asks the server for them;
 * probe() resolves them the same way but gives a trial grab straight back. Key events arrive
 * through nativeEventFilter(), which acts only while m_held is set and lets isRepeat() tell a new
 * press from auto-repeat. m_held is set only once every part of a grab has succeeded.
 */
#include "desktop/x11/x11keygrab.h"

#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace pelko {

namespace {

constexpr std::uint32_t NumLockKeysym = 0xff7f;
// Shift, Lock, Control and Mod1 to Mod5: the modifier bits of a key event's state.
constexpr std::uint16_t ModifierBits = 0xff;

struct KeysymsDeleter
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using Keysyms = std::unique_ptr<xcb_key_symbols_t, KeysymsDeleter>;

// Every key code that has keysym in some column of the keyboard map.
QList<std::uint8_t> keycodesFor(xcb_key_symbols_t *symbols, std::uint32_t keysym)
{
    QList<std::uint8_t> keycodes;
    xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!found)
        return keycodes;
    // The list ends with XCB_NO_SYMBOL. A code that occurs twice is kept once, so that grab()
    // sends one set of requests for it.
    for (const xcb_keycode_t *code = found; *code != XCB_NO_SYMBOL; ++code) {
        if (!keycodes.contains(*code))
            keycodes.append(*code);
    }
    std::free(found);
    return keycodes;
}

// The modifier bit that NumLock sets on this keyboard map.
std::uint16_t numLockMask(xcb_connection_t *connection, xcb_key_symbols_t *symbols)
{
    const QList<std::uint8_t> numLockCodes = keycodesFor(symbols, NumLockKeysym);
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return XCB_MOD_MASK_2;
    std::uint16_t mask = 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // The reply holds eight rows of perModifier key codes, and the row number is the number of the
    // modifier bit: NumLock found in row 4 gives 1 << 4 = 0x10, which is Mod2. A code of 0 is an
    // unfilled slot.
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && numLockCodes.contains(code)) {
                mask = std::uint16_t(1u << modifier);
                break;
            }
        }
    }
    std::free(reply);
    // A keyboard map without NumLock: Mod2 is where X servers put it.
    return mask ? mask : std::uint16_t(XCB_MOD_MASK_2);
}

} // namespace

std::optional<std::uint32_t> keysymForKey(Qt::Key key)
{
    const int code = int(key);
    // Must come before the Latin-1 range, which includes the capitals and would give their
    // upper-case keysyms. Key_C, 0x43, becomes 0x43 - 0x41 + 0x61 = 0x63, 'c'.
    if (code >= Qt::Key_A && code <= Qt::Key_Z)
        return std::uint32_t(code - Qt::Key_A + 'a');
    // Printable Latin-1 keys have the keysym of their character.
    if ((code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff))
        return std::uint32_t(code);
    // Both numberings run without gaps from F1 to F35, so the offset carries over: F5 gives 0xffbe
    // + 4 = 0xffc2.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return std::uint32_t(0xffbe + (code - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backtab:
        return 0xfe20;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Menu:
        return 0xff67;
    default:
        return std::nullopt;
    }
}

std::uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Alt gives 0x04 | 0x08 = 0x0c. Other Qt modifiers, such as KeypadModifier, add no bit.
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

X11KeyGrab::X11KeyGrab(xcb_connection_t *connection, QObject *parent)
    : GlobalShortcut(parent)
    , m_connection(connection)
{
    if (const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data)
        m_root = screen->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrab::~X11KeyGrab()
{
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    // The connection is not owned here, so it must still be open if a grab is held.
    if (m_held) {
        ungrab(*m_held);
        xcb_flush(m_connection);
    }
}

std::optional<X11KeyGrab::Grab> X11KeyGrab::resolve(const QKeySequence &keys) const
{
    if (keys.isEmpty())
        return std::nullopt;
    // Only the first combination of a sequence counts: "Ctrl+K, Ctrl+C" resolves as Ctrl+K.
    const QKeyCombination combination = keys[0];
    const std::optional<std::uint32_t> keysym = keysymForKey(combination.key());
    if (!keysym)
        return std::nullopt;
    const Keysyms symbols(xcb_key_symbols_alloc(m_connection));
    if (!symbols)
        return std::nullopt;
    Grab grab;
    // The codes are stored in the Grab, so that ungrab() later names the same ones even if the
    // keyboard map has changed meanwhile.
    grab.keycodes = keycodesFor(symbols.get(), *keysym);
    if (grab.keycodes.isEmpty())
        return std::nullopt;
    grab.modifiers = modifierMaskFor(combination.keyboardModifiers());
    grab.numLock = numLockMask(m_connection, symbols.get());
    return grab;
}

QList<std::uint16_t> X11KeyGrab::lockVariants(const Grab &grab)
{
    // With NumLock on Mod2 these are 0, 0x02, 0x10 and 0x12; for Ctrl (0x04) the server is asked
    // for 0x04, 0x06, 0x14 and 0x16.
    return {0, XCB_MOD_MASK_LOCK, grab.numLock, std::uint16_t(grab.numLock | XCB_MOD_MASK_LOCK)};
}

GlobalShortcut::State X11KeyGrab::grab(const Grab &grab)
{
    // All requests are queued before the first is checked, which spares a round trip for each. Two
    // key codes make eight requests.
    QList<xcb_void_cookie_t> cookies;
    for (const std::uint8_t keycode : grab.keycodes) {
        for (const std::uint16_t variant : lockVariants(grab)) {
            cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | variant, keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool taken = false;
    bool failed = false;
    // The loop goes on after an error so that every cookie is checked and its error freed. If both
    // kinds occur, Taken is reported.
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            (error->error_code == XCB_ACCESS ? taken : failed) = true;
            std::free(error);
        }
    }
    if (taken || failed) {
        // Half a grab would catch the keys only with some of the lock keys on.
        ungrab(grab);
        xcb_flush(m_connection);
        return taken ? State::Taken : State::Unsupported;
    }
    return State::Held;
}

// Only queues the requests; the caller flushes. Releasing a combination this client does not hold
// has no effect, so grab() can call this after a partial failure.
void X11KeyGrab::ungrab(const Grab &grab)
{
    for (const std::uint8_t keycode : grab.keycodes) {
        for (const std::uint16_t variant : lockVariants(grab))
            xcb_ungrab_key(m_connection, keycode, m_root, grab.modifiers | variant);
    }
}

GlobalShortcut::State X11KeyGrab::bind(const QKeySequence &keys)
{
    // The old grab goes first and is not restored: if the new keys are refused, nothing is held.
    if (m_held) {
        ungrab(*m_held);
        m_held.reset();
        xcb_flush(m_connection);
    }
    // The first press of the new keys must not be judged by the times of the old ones.
    m_keyDown = false;
    m_releaseTime = 0;
    if (keys.isEmpty()) {
        m_state = State::Released;
    } else if (const std::optional<Grab> wanted = resolve(keys)) {
        m_state = grab(*wanted);
        if (m_state == State::Held)
            m_held = wanted;
    } else {
        m_state = State::Unsupported;
    }
    // Emitted on each call, even when the state is the same as before, and after m_state and
    // m_held are settled, so that a slot sees the new state.
    emit stateChanged(m_state);
    return m_state;
}

GlobalShortcut::Availability X11KeyGrab::probe(const QKeySequence &keys)
{
    const std::optional<Grab> wanted = resolve(keys);
    if (!wanted)
        return Availability::Unknown;
    // The server would let this client grab its own keys again, and the ungrab after the trial
    // would then drop the grab in use.
    if (m_held && m_held->keycodes == wanted->keycodes && m_held->modifiers == wanted->modifiers)
        return Availability::Free;
    const State trial = grab(*wanted);
    if (trial == State::Held) {
        ungrab(*wanted);
        xcb_flush(m_connection);
        return Availability::Free;
    }
    return trial == State::Taken ? Availability::Taken : Availability::Unknown;
}

bool X11KeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
    if (!m_held || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client with SendEvent; it is not part of the type.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->event != m_root || !m_held->keycodes.contains(key->detail))
        return false;
    if (type == XCB_KEY_RELEASE) {
        // Released with or without its modifiers still down.
        m_keyDown = false;
        m_releaseTime = key->time;
        return true;
    }
    // With Ctrl held and NumLock on, the state 0x14 less the lock bits 0x12 is 0x04, which
    // matches. ModifierBits also drops the pointer button bits above the low byte.
    const std::uint16_t locks = XCB_MOD_MASK_LOCK | m_held->numLock;
    if ((key->state & ModifierBits & ~locks) != m_held->modifiers)
        return false;
    // A repeat is consumed as well, only without a signal.
    if (!isRepeat(key->time))
        emit activated();
    return true;
}

bool X11KeyGrab::isRepeat(std::uint32_t time)
{
    // A key held down repeats either as presses without releases (detectable auto-repeat, which
    // Qt asks for on its connection) or as release and press pairs with one time stamp. A
    // release that never came (the grab was broken meanwhile) must not block the keys for good:
    // a press a second after the last one is taken as a new press.
    constexpr std::uint32_t RepeatGap = 1000; // ms; keyboards repeat every 20 to 100 ms
    // The unsigned difference survives the wrap of the server's 32-bit clock: from 0xffffff00 to
    // 0x10 is 0x110, 272 ms. For release and press pairs, a release at 5000 makes a press at 5000
    // a repeat and one at 5001 a new press.
    const bool repeat = (m_keyDown && std::uint32_t(time - m_lastPressTime) < RepeatGap) ||
                        (!m_keyDown && m_releaseTime != 0 && time == m_releaseTime);
    m_keyDown = true;
    // Repeats move the time forward too, so a key held for many seconds never reaches RepeatGap
    // while its repeats keep coming.
    m_lastPressTime = time;
    return repeat;
}

} // namespace pelko
