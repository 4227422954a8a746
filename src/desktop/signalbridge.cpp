#include "desktop/signalbridge.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelko {

namespace {

constexpr std::array<int, 3> BridgedSignals{SIGTERM, SIGINT, SIGHUP};

// The two ends of the socket pair: the handler writes to [0], the event loop reads [1].
int g_sockets[2] = {-1, -1};
// What each signal did before the bridge, put back when it goes.
std::array<struct sigaction, BridgedSignals.size()> g_previous{};

extern "C" void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: when the pair is full, signals are already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalBridge::SignalBridge(QObject *parent)
    : QObject(parent)
{
    if (g_sockets[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_sockets) != 0) {
        g_sockets[0] = g_sockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::readSignals);

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < BridgedSignals.size(); ++i) {
        struct sigaction &previous = g_previous[i];
        ::sigaction(BridgedSignals[i], nullptr, &previous);
        // A signal ignored by whoever started the program stays ignored: "nohup pelko"
        // must survive the end of its terminal.
        if (previous.sa_handler != SIG_IGN)
            ::sigaction(BridgedSignals[i], &action, nullptr);
    }
}

SignalBridge::~SignalBridge()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < BridgedSignals.size(); ++i)
        ::sigaction(BridgedSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    g_sockets[0] = g_sockets[1] = -1;
}

void SignalBridge::readSignals()
{
    std::array<unsigned char, 16> bytes{};
    ssize_t count = 0;
    while ((count = ::read(g_sockets[1], bytes.data(), bytes.size())) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit signalled(bytes[std::size_t(i)]);
    }
}

} // namespace pelko
