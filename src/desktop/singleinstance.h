#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDeadlineTimer;
class QLocalSocket;
class QLockFile;
class QSocketNotifier;

namespace pelko {

// Keeps one running copy of the program per user. The first copy holds a lock file and
// listens on a local socket, both in the user's runtime folder; a later copy finds the lock
// taken, asks the running one to come to the front and ends.
//
// Besides the request to come to the front, a later copy may send one that the running copy
// answers when it has carried it out (see quoteMessage()); a bare start still only asks the
// running copy to come to the front.
//
// The lock file records its owner's process id and is held with an advisory lock while the
// owner lives, so the lock and the socket file left behind by a crash (SIGKILL) are taken
// over by the next start instead of locking the user out.
//
// The running copy keeps listening whatever its clients do: it serves a few of them at a time
// and hangs up on the rest at once, also when it has no file descriptor left for them, so that
// a burst of clients can neither use up its descriptors nor close its socket.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // This copy is the one: it keeps the lock and listens for later copies.
        Primary,
        // Another copy runs and has been asked to come to the front; this one should end.
        Secondary,
        // Another copy holds the lock but did not answer; this one should end as well.
        Unanswered,
        // No lock could be made (the folder cannot be written); this copy runs on its own.
        Unguarded,
    };

    // name: the file names in the folder (the application id); folder: by default the user's
    // private runtime folder (privateRuntimeFolder()).
    explicit SingleInstance(const QString &name, const QString &folder = QString(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides this copy's role; call once. A later copy waits at most timeoutMs for the
    // running one, which may itself be starting and not listening yet.
    Role start(int timeoutMs = 5000);

    QString lockFileName() const;
    QString serverName() const;
    // Why the role is Unanswered or Unguarded, or why the primary copy cannot listen: for
    // the message on standard error. Empty when all went well.
    QString problem() const { return m_problem; }

    // The message a later copy sends, and the running copy's answer.
    static QByteArray activateMessage();
    static QByteArray acknowledgement();
    // Asks the running copy to quote; it answers with one line once it knows the outcome.
    static QByteArray quoteMessage();
    // Asks the running copy to end; it answers once its settings are saved.
    static QByteArray quitMessage();

    // For a copy that only sends a request and never runs itself: whether another copy holds
    // the lock at this moment. Leaves the lock free.
    bool isRunning();

    // How send() went.
    struct Reply
    {
        enum class Status {
            Answered,     // the running copy took the request; line holds its answer
            NotListening, // no copy listened until the connection deadline
            NoAnswer,     // the request went out, but no answer came in time
        };
        Status status = Status::NotListening;
        QByteArray line; // the answer without its line end
    };
    // Sends message to the running copy and waits for its one-line answer. The connection is
    // tried again until connectTimeoutMs has passed (the copy may still be starting); the
    // message itself is sent at most once, so that a request is never carried out twice.
    Reply send(const QByteArray &message, int connectTimeoutMs, int answerTimeoutMs);

    // How many clients the running copy serves at a time; it hangs up on any beyond them.
    static constexpr int MaxClients = 16;

    // The running copy's answer to a request that waits for one; call it once.
    using Answer = std::function<void(const QByteArray &line)>;

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();
    // A later copy asked this one to quote; answer tells it the outcome. The answer is lost
    // without harm when that copy has gone meanwhile.
    void quoteRequested(const pelko::SingleInstance::Answer &answer);
    // A later copy asked this one to end; answer once the settings are saved.
    void quitRequested(const pelko::SingleInstance::Answer &answer);

private:
    bool listen();
    void closeListener();
    void listenAgain();
    void acceptClients();
    void pauseAccepting();
    Role askRunningCopy(int timeoutMs);
    QString socketFileName() const;
    // Connects socket to the running copy, also through a folder whose path is too long for a
    // socket address; false when nobody listens there by the deadline.
    bool connectToRunningCopy(QLocalSocket &socket, const QDeadlineTimer &deadline) const;
    void serve(QLocalSocket *socket);

    QString m_folder;
    QString m_name;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    int m_listener = -1;
    // Kept open for the moment there is no descriptor left: closed to take a client from the
    // queue and hang up on it, then opened again.
    int m_spare = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_clients = 0;
};

} // namespace pelko
