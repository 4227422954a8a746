// Watches the picture of one X window (a tray icon) and counts how often it changes.
//
//   pelko-icon-watch WINDOW
//
// WINDOW is the window id, decimal or 0x-hex. Reads the window's picture every few
// milliseconds: fast enough to see a picture that shows for a fifth of a second even on a
// busy machine, where starting an image tool for each frame is not. Prints "ready" once the
// first picture is read, and on SIGTERM or SIGINT the number of changes from one picture to
// the next (a flash is two: to the alternate picture and back). Ends by itself after a
// minute. Status 1 when the display or the window cannot be read.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xcb/xcb.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// FNV-1a over the pixels: a changed picture gives another value.
uint64_t pictureHash(const uint8_t *data, int length)
{
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < length; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

bool readPicture(xcb_connection_t *connection, xcb_window_t window, uint64_t *hash)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return false;
    xcb_get_image_reply_t *image =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr);
    std::free(geometry);
    if (!image)
        return false;
    *hash = pictureHash(xcb_get_image_data(image), xcb_get_image_data_length(image));
    std::free(image);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (argc != 2 || window == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "pelko-icon-watch: cannot open the display\n");
        return 1;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    uint64_t last = 0;
    if (!readPicture(connection, xcb_window_t(window), &last)) {
        std::fprintf(stderr, "pelko-icon-watch: cannot read window 0x%lx\n", window);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int changes = 0;
    const timespec pause{0, 2 * 1000 * 1000};
    const std::time_t giveUp = std::time(nullptr) + 60;
    while (!stopRequested && std::time(nullptr) < giveUp) {
        uint64_t now = 0;
        if (!readPicture(connection, xcb_window_t(window), &now)) {
            std::fprintf(stderr, "pelko-icon-watch: window 0x%lx went away\n", window);
            return 1;
        }
        if (now != last)
            ++changes;
        last = now;
        nanosleep(&pause, nullptr);
    }
    std::printf("%d\n", changes);
    xcb_disconnect(connection);
    return 0;
}
