// Plays another program that holds the X clipboard, well or badly behaved, for the tests of
// the clipboard read.
//
//   clipboardowner_helper MODE [FILE] [OPTIONS]
//
// MODE:
//   serve FILE    hands over the bytes of FILE, in INCR pieces when larger than one piece
//   silent        takes the clipboard and never answers a request
//   trickle       starts an INCR transfer and then sends one byte a second, forever
//   die FILE      starts an INCR transfer of FILE and ends after the first piece
//   cover SECONDS shows a red window over the whole screen for SECONDS, then ends (to make the
//                 windows below it repaint)
// OPTIONS (serve, die):
//   --type NAME     the type the bytes are offered as (default UTF8_STRING)
//   --targets N     TARGETS lists N more atoms of no meaning besides the text's type
//   --piece BYTES   the size of an INCR piece (default 65536)
//
// Prints "owning" once it holds the clipboard and ends when another program takes it.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Takes ownership of the X selection named CLIPBOARD and answers conversion requests over one xcb
// connection, which the functions here share through this pointer. main parses the arguments,
// connects, gets a server timestamp, claims the selection and then runs an event loop. Large data
// goes out in steps: the loop announces a transfer, and each deletion of the property by the
// requestor makes it send the next piece. The cover mode branches off before any clipboard work.
// The pointer must be set by main before atom or cover runs.
xcb_connection_t *connection = nullptr;

// Blocks for one round trip to the server. The 0 argument lets the server create the atom if it
// does not exist yet; without a reply the result is XCB_ATOM_NONE.
xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// One transfer in INCR pieces, to the requestor's property.
struct Transfer
{
    // Counts the bytes already handed over, so it is also the offset of the next piece.
    std::size_t sent = 0;
    // Set once the empty piece that ends an INCR transfer has been written; the event loop then
    // drops the entry.
    bool finished = false;
};

int cover(int seconds)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // The values must stand in the order of their mask bits: the background pixel first, then
    // override-redirect. Override-redirect keeps a window manager from placing or framing the
    // window, so it really covers the screen.
    const uint32_t values[] = {0xff0000, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    // Waiting for this reply is a round trip: the server handles requests in order, so the window
    // has been created and mapped before "covering" is printed.
    xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    std::printf("covering\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s serve|silent|trickle|die|cover [FILE|SECONDS] [OPTIONS]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    std::string bytes;
    std::string typeName = "UTF8_STRING";
    int extraTargets = 0;
    // Doubles as the threshold for INCR in serve mode: data of exactly this size still goes out in
    // one property, one byte more starts a transfer in pieces.
    std::size_t piece = 65536;
    int next = 2;
    if (mode == "serve" || mode == "die" || mode == "cover") {
        if (argc < 3) {
            std::fprintf(stderr, "%s needs an argument\n", mode.c_str());
            return 2;
        }
        if (mode != "cover") {
            std::ifstream file(argv[2], std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "cannot read %s\n", argv[2]);
                return 2;
            }
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        next = 3;
    }
    // Options come in pairs of name and value. A last name without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = next; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--type")
            typeName = argv[i + 1];
        else if (option == "--targets")
            extraTargets = std::atoi(argv[i + 1]);
        else if (option == "--piece")
            piece = std::size_t(std::atol(argv[i + 1]));
    }
    // A piece of 0 bytes would mark the end of an INCR transfer at its very start. atol also gives
    // 0 for text that is not a number.
    if (piece == 0)
        piece = 1;

    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "clipboardowner_helper: cannot open the display\n");
        return 1;
    }
    if (mode == "cover")
        return cover(std::atoi(argv[2]));

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // Property events on its own window are needed for the timestamp further down.
    const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targetsAtom = atom("TARGETS");
    const xcb_atom_t incr = atom("INCR");
    const xcb_atom_t type = atom(typeName.c_str());

    std::vector<xcb_atom_t> targets{targetsAtom, type};
    if (extraTargets > 0) {
        // All the requests are sent before the first reply is read, so a long list costs about one
        // round trip instead of one for each atom. With --targets 3 the list ends up with five
        // atoms: TARGETS, the type and three fillers.
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (int i = 0; i < extraTargets; ++i) {
            const std::string name = "PELKO_TEST_TARGET_" + std::to_string(i);
            cookies.push_back(xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()));
        }
        for (const xcb_intern_atom_cookie_t &cookie : cookies) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
            targets.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
            std::free(reply);
        }
    }

    // A timestamp for the ownership: the server's time of a property change.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // Appending zero bytes changes nothing in the property, yet the server still reports it with a
    // PropertyNotify that carries its time. Other events can be dropped here because the selection
    // is not owned yet, so no request for it can be among them.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (found)
            time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_set_selection_owner(connection, window, clipboard, time);
    // The server ignores a claim whose time is older than the last change of ownership and sends
    // no error for it, so the owner is asked for to learn the outcome.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "clipboardowner_helper: did not get the clipboard\n");
        return 1;
    }
    std::free(owner);
    std::printf("owning\n");
    std::fflush(stdout);

    const std::string trickleText = "trickling text ";
    // Keyed by requestor window and property, so that several transfers can run side by side, each
    // with its own offset.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    auto sendPiece = [&](xcb_window_t requestor, xcb_atom_t property, Transfer &transfer) {
        if (mode == "trickle") {
            // The sleep holds up the whole event loop, so other requests and the loss of the
            // clipboard are noticed up to a second late. The text has 15 characters, so the
            // sixteenth byte sent is its first letter again.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const char byte = trickleText[transfer.sent++ % trickleText.size()];
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, 1, &byte);
            return;
        }
        // The first call falls through and sends a piece; the second comes when the requestor has
        // deleted that piece and is waiting for more.
        if (mode == "die" && transfer.sent > 0) {
            // Ended in the middle: the server destroys the window and drops the clipboard.
            std::_Exit(0);
        }
        // The last piece is shorter, and after it the count is 0, which writes the empty property
        // that ends the transfer. With 150000 bytes and the default piece the counts are 65536,
        // 65536, 18928 and 0.
        const std::size_t count = std::min(piece, bytes.size() - transfer.sent);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, uint32_t(count),
                            bytes.data() + transfer.sent);
        transfer.sent += count;
        if (count == 0)
            transfer.finished = true;
    };

    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        // The mask strips the bit that marks events sent by another client with SendEvent.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_SELECTION_CLEAR) {
            std::free(event);
            return 0;
        }
        if (kind == XCB_SELECTION_REQUEST && mode != "silent") {
            auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            // Old clients may leave the property out; the convention is then to use the target's
            // atom as the property name.
            xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
            if (request->target == targetsAtom) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, uint32_t(targets.size()), targets.data());
            } else if (request->target == type) {
                const bool incremental = mode == "trickle" || mode == "die" || bytes.size() > piece;
                if (incremental) {
                    // Needed to see the requestor delete the property, which is the signal for the
                    // next piece. An event mask belongs to one client, so the requestor's own
                    // selection on its window stays as it is. It is set before the property is
                    // written so that no deletion is missed.
                    const uint32_t events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
                    xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, events);
                    const uint32_t size = mode == "trickle" ? 1000000u : uint32_t(bytes.size());
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, incr,
                                        32, 1, &size);
                    // A repeated request for the same window and property starts again at offset
                    // 0.
                    transfers[{request->requestor, property}] = Transfer{};
                } else {
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, type,
                                        8, uint32_t(bytes.size()), bytes.data());
                }
            } else {
                // A notify without a property tells the requestor that the conversion was refused.
                property = XCB_ATOM_NONE;
            }
            // Sent after the property has been written, because the requestor reads the property
            // as soon as this event arrives. Time, selection and target are copied from the
            // request so that the requestor can match the answer to it.
            xcb_selection_notify_event_t notify = {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
            xcb_flush(connection);
        } else if (kind == XCB_PROPERTY_NOTIFY) {
            auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            const auto found = transfers.find({change->window, change->atom});
            // The helper's own writes to the property raise this event too, with the state for a
            // new value. Reacting to those would overwrite a piece before it was read.
            if (change->state == XCB_PROPERTY_DELETE && found != transfers.end()) {
                sendPiece(change->window, change->atom, found->second);
                if (found->second.finished)
                    transfers.erase(found);
                xcb_flush(connection);
            }
        }
        std::free(event);
    }
    return 0;
}
