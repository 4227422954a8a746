// Plays another program that holds a global shortcut: grabs one key combination on the root
// window, with the lock variants, the way desktop shortcut daemons do.
//
//   holdkey_helper MODIFIERS KEY
//
// MODIFIERS: "ctrl", "alt", "shift", "super" joined with "+" (or "none"); KEY: one letter or
// digit. Prints "held" (or "taken" when another client has it already) and keeps the grab
// until it is ended.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char **argv)
{
    if (argc != 3 || std::strlen(argv[2]) != 1) {
        std::fprintf(stderr, "usage: %s MODIFIERS KEY\n", argv[0]);
        return 2;
    }
    uint16_t modifiers = 0;
    const std::string names = std::string("+") + argv[1] + "+";
    if (names.find("+ctrl+") != std::string::npos)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (names.find("+alt+") != std::string::npos)
        modifiers |= XCB_MOD_MASK_1;
    if (names.find("+shift+") != std::string::npos)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (names.find("+super+") != std::string::npos)
        modifiers |= XCB_MOD_MASK_4;

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "holdkey_helper: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, xcb_keysym_t(std::tolower(argv[2][0])));
    if (!codes || *codes == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "holdkey_helper: no key code for %s\n", argv[2]);
        return 1;
    }
    bool taken = false;
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
    for (const uint16_t variant : variants) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            connection, 1, root, modifiers | variant, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    std::printf("%s\n", taken ? "taken" : "held");
    std::fflush(stdout);
    for (;;)
        pause();
}
