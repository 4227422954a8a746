#pragma once

// The settings file as a transaction: reading it whole, the lock that keeps saves apart, the
// checked new file that replaces it by a rename, and the name a broken file is kept under.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>

class QLockFile;

namespace pelko::settingsfile {

// The largest settings file that is read. The program's own file holds a few kilobytes; one
// larger than this is not a settings file that Pelko wrote or that anybody edited by hand, and
// QSettings would take many times its size in memory to read it.
inline constexpr qint64 maxFileSize = 1024 * 1024;

// The file as a store read it. Only a regular file is read: opening a FIFO would wait for a
// writer that may never come, and a device may be anything. Nor is one larger than maxFileSize:
// its size is looked at before anything is read, and the read stops past the limit.
struct FileState
{
    bool readable = false;
    bool tooLarge = false; // a regular file larger than maxFileSize; its contents were not read
    QByteArray contents;
    QString problem; // why a file that is there cannot be read; empty when it was read or is not there

    bool sameFileAs(const FileState &other) const
    {
        return readable == other.readable && tooLarge == other.tooLarge && contents == other.contents;
    }
};

// With readThrough, a file that was read stays open: *readThrough is then the descriptor it was
// read through, for the caller to close; otherwise it is -1.
FileState readFileState(const QString &file, int *readThrough = nullptr);

// A descriptor of the file, opened for reading when it is a regular file, without waiting;
// -1 otherwise, and then problem (when given) says why, or is empty when there is no file.
int openRegularFile(const QString &file, QString *problem = nullptr);

// Held by a store while it looks at the file and saves it, so that no other store saves in
// between. QSettings takes a lock of its own ("<file>.lock") only around its write, and the
// store's QSettings write only the store's new files, never the file itself.
QString storeLockName(const QString &file);

// Takes a lock, getting past one left by a killed holder; false after waiting `wait` in vain.
// A live holder is never broken, however long it holds the lock.
bool takeLock(QLockFile &lock, std::chrono::milliseconds wait);

// Only while the store lock is held: removes QSettings' own lock on the file when a killed
// writer left it.
void clearLeftSettingsLock(const QString &file);

// The first free one of "<file>.broken", "<file>.broken-<time>", "<file>.broken-<time>-2", ...
QString brokenFileName(const QString &file);

// The file a save replaces. Like QSaveFile, a save replaces the file a link points to and
// leaves the link as it is.
QString saveTarget(const QString &file);

// The files of one save, beside the file it replaces, all named "<file>.save-<pid>-<n>...":
// the new file as QSettings writes it, then under a second name for the read-back. What is
// left when the save ends is removed; a killed writer's files are removed by the next save.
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
