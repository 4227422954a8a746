#pragma once

// The settings file as a transaction: reading it whole, the lock that keeps saves apart, the
// checked new file that replaces it by a rename, and the name a broken file is kept under.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>

class QLockFile;

namespace pelko::settingsfile {

// The file as a store read it. Only a regular file is read: opening a FIFO would wait for a
// writer that may never come, and a device may be anything.
struct FileState
{
    bool readable = false;
    QByteArray contents;
    QDateTime modified;
    QString problem; // why a file that is there cannot be read; empty when it was read or is not there
};

FileState readFileState(const QString &file);

// A descriptor of the file, opened for reading when it is a regular file, without waiting;
// -1 otherwise, and then problem (when given) says why, or is empty when there is no file.
int openRegularFile(const QString &file, QString *problem = nullptr);

// Sets the modification time of the file when it is a regular one.
bool setModifiedTime(const QString &file, const QDateTime &time);

// Held by a store while it looks at the file and saves it, so that no other store saves in
// between. QSettings takes a lock of its own ("<file>.lock") only around its write, and the
// store's QSettings write only the store's new files, never the file itself.
QString storeLockName(const QString &file);

// Takes a lock, getting past one left by a killed holder; false after waiting in vain.
bool takeLock(QLockFile &lock);

// Only while the store lock is held: removes QSettings' own lock on the file when a killed
// writer left it.
void clearLeftSettingsLock(const QString &file);

// The first free one of "<file>.broken", "<file>.broken-<time>", "<file>.broken-<time>-2", ...
QString brokenFileName(const QString &file);

// The file a save replaces. Like QSaveFile, a save replaces the file a link points to and
// leaves the link as it is.
QString saveTarget(const QString &file);

// The files of one save, beside the file it replaces, all named "<file>.save-<pid>-<n>...":
// the new file as QSettings writes it, then under a second name for the read-back. A name is
// never used twice in one process, so no QSettings in it has seen the file before (QSettings
// keeps what it read of a file and trusts it while the size and time of the file stay). What
// is left when the save ends is removed; a killed writer's files are removed by the next save.
class SaveFiles
{
public:
    explicit SaveFiles(const QString &target);
    ~SaveFiles();
    SaveFiles(const SaveFiles &) = delete;
    SaveFiles &operator=(const SaveFiles &) = delete;

    // A new file holding `contents`, every write checked; empty when it cannot be made.
    QString create(const QByteArray &contents);
    // The written file under its second name.
    QString renameForCheck();
    // Puts the checked file in the target's place; true when it is there.
    bool replace(const QString &target);

    // Only while the store lock is held: no other store is saving then.
    static void removeLeftFiles(const QString &target);

private:
    static inline std::atomic<quint64> s_count = 0;
    QString m_prefix;
    QString m_written;
    QString m_checked;
};

} // namespace pelko::settingsfile
