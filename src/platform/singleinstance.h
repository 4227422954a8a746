#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace pelko {

// Keeps one running copy of the program per user. The first copy holds a lock file and
// listens on a local socket, both in the user's runtime folder; a later copy finds the lock
// taken, asks the running one to come to the front and ends.
//
// The lock file records its owner's process id and is held with an advisory lock while the
// owner lives, so the lock and the socket file left behind by a crash (SIGKILL) are taken
// over by the next start instead of locking the user out.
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
    // runtime folder ($XDG_RUNTIME_DIR).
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

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();

private:
    bool listen();
    Role askRunningCopy(int timeoutMs);
    void serve(QLocalSocket *socket);

    QString m_folder;
    QString m_name;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace pelko
