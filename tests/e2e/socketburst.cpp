// Opens many connections to a local socket at once and holds them, as a burst of clients
// that say nothing.
//
//   pelko-socket-burst SOCKET COUNT HOLD_MS
//
// Connects COUNT times as fast as it can (a full backlog is tried again for up to five
// seconds), prints "connected N refused M" once all are made or given up, holds the
// connections for HOLD_MS milliseconds and ends. Status 1 when the arguments are wrong or
// its own open-file limit is too small for COUNT.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

long long nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void sleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOCKET COUNT HOLD_MS\n", argv[0]);
        return 1;
    }
    const char *path = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    const long holdMs = std::strtol(argv[3], nullptr, 10);
    if (count <= 0 || holdMs < 0) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 1;
    }
    // A path too long for a socket address is reached through a descriptor of its folder, as
    // Pelko itself reaches it.
    sockaddr_un address{};
    std::string reachable = path;
    if (reachable.size() >= sizeof(address.sun_path)) {
        const std::string::size_type slash = reachable.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : reachable.substr(0, slash);
        const std::string name = slash == std::string::npos ? "/" + reachable : reachable.substr(slash);
        const int folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            std::perror(folder.c_str());
            return 1;
        }
        reachable = "/proc/self/fd/" + std::to_string(folderFd) + name;
        if (reachable.size() >= sizeof(address.sun_path)) {
            std::fprintf(stderr, "%s: the socket's name is too long\n", argv[0]);
            return 1;
        }
    }
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
        rlim_t(count) + 16 > files.rlim_cur) {
        std::fprintf(stderr, "%s: the open-file limit %llu is too small for %ld connections\n", argv[0],
                     static_cast<unsigned long long>(files.rlim_cur), count);
        return 1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, reachable.data(), reachable.size());

    std::vector<int> sockets;
    long refused = 0;
    const long long deadline = nowMs() + 5000;
    for (long i = 0; i < count; ++i) {
        for (;;) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                std::perror("socket");
                return 1;
            }
            if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 ||
                errno == EINPROGRESS) {
                sockets.push_back(fd);
                break;
            }
            const int error = errno;
            close(fd);
            // The server's backlog is full: it has not accepted the earlier ones yet.
            if (error == EAGAIN && nowMs() < deadline) {
                sleepMs(1);
                continue;
            }
            ++refused;
            break;
        }
    }
    std::printf("connected %zu refused %ld\n", sockets.size(), refused);
    std::fflush(stdout);
    sleepMs(holdMs);
    for (int fd : sockets)
        close(fd);
    return 0;
}
