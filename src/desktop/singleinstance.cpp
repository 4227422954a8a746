#include "desktop/singleinstance.h"

#include "platform/paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pelko {

namespace {

// Long enough for the one short line either side sends.
constexpr qint64 MaxMessageLength = 64;
// A client that connects and says nothing is dropped after this.
constexpr int ClientPatienceMs = 10000;
// How often a later copy looks again while the running copy is starting.
constexpr unsigned long RetryMs = 50;
// How many clients are taken from the queue in one turn of the event loop, so that a flood of
// them does not keep the windows from being drawn.
constexpr int AcceptsPerTurn = 64;
// How long accepting rests when the system has no memory for another connection, and how
// often a copy whose listening socket failed tries to listen again.
constexpr int AcceptPauseMs = 100;
constexpr int ListenRetryMs = 1000;

int remainingMs(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

// The address of a socket file in folder. A socket address holds little more than a hundred
// bytes; a file whose path is longer is reached through a descriptor of its folder in /proc,
// which the kernel follows as it does the folder itself.
struct LocalAddress
{
    LocalAddress(const QString &folder, const QString &fileName)
    {
        address.sun_family = AF_UNIX;
        if (take(QFile::encodeName(folder + u'/' + fileName)))
            return;
        folderFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            error = errno;
            return;
        }
        if (!take("/proc/self/fd/" + QByteArray::number(folderFd) + '/' + QFile::encodeName(fileName)))
            error = ENAMETOOLONG;
    }
    ~LocalAddress()
    {
        if (folderFd >= 0)
            ::close(folderFd);
    }
    LocalAddress(const LocalAddress &) = delete;
    LocalAddress &operator=(const LocalAddress &) = delete;

    bool isValid() const { return error == 0; }
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }

    sockaddr_un address{};
    // Held open while the address is used.
    int folderFd = -1;
    int error = 0;

private:
    bool take(const QByteArray &path)
    {
        if (path.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        return true;
    }
};

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? privateRuntimeFolder().path : folder)
    , m_name(name)
{}

SingleInstance::~SingleInstance()
{
    // The socket goes first: whoever takes the lock next finds no socket of ours.
    closeListener();
    if (m_spare >= 0)
        ::close(m_spare);
    m_lock.reset();
}

QString SingleInstance::lockFileName() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".lock");
}

QString SingleInstance::serverName() const
{
    return m_folder + u'/' + socketFileName();
}

QString SingleInstance::socketFileName() const
{
    return m_name + QStringLiteral(".socket");
}

bool SingleInstance::connectToRunningCopy(QLocalSocket &socket, const QDeadlineTimer &deadline) const
{
    const LocalAddress address(m_folder, socketFileName());
    if (!address.isValid())
        return false;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, address.get(), sizeof address.address) == 0) {
            if (socket.setSocketDescriptor(fd))
                return true;
            ::close(fd);
            return false;
        }
        const int error = errno;
        ::close(fd);
        // EAGAIN: the queue is full, the running copy has not taken the earlier clients yet.
        if ((error != EAGAIN && error != EINTR) || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

QByteArray SingleInstance::activateMessage()
{
    return QByteArrayLiteral("activate\n");
}

QByteArray SingleInstance::acknowledgement()
{
    return QByteArrayLiteral("ok\n");
}

QByteArray SingleInstance::quoteMessage()
{
    return QByteArrayLiteral("quote\n");
}

QByteArray SingleInstance::quitMessage()
{
    return QByteArrayLiteral("quit\n");
}

bool SingleInstance::isRunning()
{
    if (m_folder.isEmpty() || !QDir(m_folder).exists())
        return false;
    QLockFile lock(lockFileName());
    lock.setStaleLockTime(30000);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

SingleInstance::Reply SingleInstance::send(const QByteArray &message, int connectTimeoutMs,
                                           int answerTimeoutMs)
{
    Reply reply;
    const QDeadlineTimer connectDeadline(connectTimeoutMs);
    QLocalSocket socket;
    while (!connectToRunningCopy(socket, connectDeadline)) {
        if (connectDeadline.hasExpired())
            return reply;
        QThread::msleep(RetryMs);
    }
    reply.status = Reply::Status::NoAnswer;
    const QDeadlineTimer answerDeadline(answerTimeoutMs);
    socket.write(message);
    if (!socket.waitForBytesWritten(remainingMs(answerDeadline)))
        return reply;
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           socket.waitForReadyRead(remainingMs(answerDeadline))) {
    }
    if (!socket.canReadLine())
        return reply;
    reply.line = socket.readLine(MaxMessageLength).trimmed();
    reply.status = Reply::Status::Answered;
    return reply;
}

SingleInstance::Role SingleInstance::start(int timeoutMs)
{
    if (m_folder.isEmpty() || !QDir(m_folder).exists()) {
        m_problem = QStringLiteral("no runtime folder to keep the lock in");
        return Role::Unguarded;
    }
    m_lock = std::make_unique<QLockFile>(lockFileName());
    // QLockFile counts a lock as stale when its process has gone, or when it is older than
    // this and no process holds it (an unreadable lock left by a crash while writing it). A
    // running copy keeps its file locked, so its lock is never taken away, however old.
    m_lock->setStaleLockTime(30000);

    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            listen();
            return Role::Primary;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_problem = QStringLiteral("cannot create the lock file %1").arg(lockFileName());
            return Role::Unguarded;
        }
        const Role role = askRunningCopy(remainingMs(deadline));
        if (role == Role::Secondary)
            return role;
        // The running copy may be starting and not listen yet, or have just ended, leaving
        // the lock free: look again until the time is up.
        if (deadline.hasExpired()) {
            m_problem = QStringLiteral("Pelko is running (%1 is locked) but does not answer on %2")
                            .arg(lockFileName(), serverName());
            return Role::Unanswered;
        }
        QThread::msleep(RetryMs);
    }
}

SingleInstance::Role SingleInstance::askRunningCopy(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (!connectToRunningCopy(socket, deadline))
        return Role::Unanswered;
    socket.write(activateMessage());
    if (!socket.waitForBytesWritten(remainingMs(deadline)))
        return Role::Unanswered;
    while (!socket.canReadLine() && socket.waitForReadyRead(remainingMs(deadline))) {
    }
    if (socket.canReadLine() && socket.readLine(MaxMessageLength) == acknowledgement())
        return Role::Secondary;
    return Role::Unanswered;
}

bool SingleInstance::listen()
{
    closeListener();
    const QByteArray path = QFile::encodeName(serverName());
    const LocalAddress address(m_folder, socketFileName());
    if (!address.isValid()) {
        m_problem = QStringLiteral("cannot listen on %1: %2")
                        .arg(serverName(), QString::fromLocal8Bit(std::strerror(address.error)));
        return false;
    }
    auto failed = [this](const char *step, int fd) {
        m_problem =
            QStringLiteral("cannot listen on %1: %2 failed (%3)")
                .arg(serverName(), QLatin1StringView(step), QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("socket", fd);
    // A socket file left by a copy that crashed would make bind() fail. We hold the lock, so
    // no running copy owns it.
    ::unlink(path.constData());
    if (::bind(fd, address.get(), sizeof address.address) != 0)
        return failed("bind", fd);
    // Nobody but the user may talk to the running copy. Nobody can connect before listen().
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        errno = error;
        return failed("listen", fd);
    }
    m_listener = fd;
    if (m_spare < 0)
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptClients);
    return true;
}

void SingleInstance::closeListener()
{
    if (m_notifier) {
        // This may run from the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        ::unlink(QFile::encodeName(serverName()).constData());
    }
}

void SingleInstance::pauseAccepting()
{
    m_notifier->setEnabled(false);
    QTimer::singleShot(AcceptPauseMs, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

void SingleInstance::acceptClients()
{
    for (int i = 0; i < AcceptsPerTurn && m_listener >= 0; ++i) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (m_clients >= MaxClients) {
                ::close(fd);
                continue;
            }
            auto *socket = new QLocalSocket(this);
            if (!socket->setSocketDescriptor(fd)) {
                ::close(fd);
                delete socket;
                continue;
            }
            serve(socket);
            continue;
        }
        switch (errno) {
        case EAGAIN:
            return;
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EMFILE:
        case ENFILE:
            // No descriptor for the client: the spare one takes it from the queue to hang up
            // on it. Left in the queue it would wake us again at once, for ever.
            if (m_spare >= 0) {
                ::close(m_spare);
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    ::close(client);
                m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (client >= 0)
                    continue;
            }
            pauseAccepting();
            return;
        case ENOBUFS:
        case ENOMEM:
            pauseAccepting();
            return;
        default:
            // The listening socket itself is broken. The lock is still ours, so is the name:
            // listen afresh.
            closeListener();
            listenAgain();
            return;
        }
    }
}

void SingleInstance::listenAgain()
{
    if (m_listener < 0 && !listen())
        QTimer::singleShot(ListenRetryMs, this, &SingleInstance::listenAgain);
}

void SingleInstance::serve(QLocalSocket *socket)
{
    ++m_clients;
    connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Patience with a client that says nothing; a request that waits for its outcome may
    // take longer, and the client keeps its own deadline for that.
    auto *patience = new QTimer(socket);
    patience->setSingleShot(true);
    connect(patience, &QTimer::timeout, socket, [socket] { socket->abort(); });
    patience->start(ClientPatienceMs);
    auto readMessage = [this, socket, patience] {
        if (!patience->isActive())
            return; // the one message has been read already
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > MaxMessageLength)
                socket->abort();
            return;
        }
        patience->stop();
        const QByteArray message = socket->readLine(MaxMessageLength);
        if (message == quoteMessage() || message == quitMessage()) {
            const QPointer<QLocalSocket> client(socket);
            const Answer answer = [client](const QByteArray &line) {
                if (!client || client->state() != QLocalSocket::ConnectedState)
                    return;
                client->write(line + '\n');
                client->flush();
                client->disconnectFromServer();
            };
            if (message == quoteMessage())
                emit quoteRequested(answer);
            else
                emit quitRequested(answer);
            return;
        }
        const bool activate = message == activateMessage();
        if (activate) {
            socket->write(acknowledgement());
            socket->flush();
        }
        socket->disconnectFromServer();
        if (activate)
            emit activationRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, readMessage);
    // The message may have arrived with the connection.
    if (socket->bytesAvailable() > 0)
        readMessage();
}

} // namespace pelko
