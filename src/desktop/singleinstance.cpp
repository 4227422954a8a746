#include "desktop/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace pelko {

namespace {

// Long enough for the one short line either side sends.
constexpr qint64 MaxMessageLength = 64;
// A client that connects and says nothing is dropped after this.
constexpr int ClientPatienceMs = 10000;
// How often a later copy looks again while the running copy is starting.
constexpr unsigned long RetryMs = 50;

int remainingMs(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder)
    , m_name(name)
{}

SingleInstance::~SingleInstance()
{
    // The socket goes first: whoever takes the lock next finds no socket of ours.
    if (m_server)
        m_server->close();
    m_lock.reset();
}

QString SingleInstance::lockFileName() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".lock");
}

QString SingleInstance::serverName() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".socket");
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
    for (;;) {
        socket.connectToServer(serverName());
        if (socket.waitForConnected(remainingMs(connectDeadline)))
            break;
        socket.abort();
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
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(remainingMs(deadline)))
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a copy that crashed would make listen() fail. We hold the lock,
    // so no running copy owns it.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName())) {
        m_problem = QStringLiteral("cannot listen on %1: %2").arg(serverName(), m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket *socket)
{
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
        if (message == quoteMessage()) {
            const QPointer<QLocalSocket> client(socket);
            emit quoteRequested([client](const QByteArray &line) {
                if (!client || client->state() != QLocalSocket::ConnectedState)
                    return;
                client->write(line + '\n');
                client->flush();
                client->disconnectFromServer();
            });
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
