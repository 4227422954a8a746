#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QObject;

namespace pelko {

namespace settingsfile {
struct FileState;
}

// The per-user key/value store of every setting; every value is a text.
//
// The store holds the values of its file in memory and reads the file again only when its
// contents changed. The file is only ever replaced whole, by a new file that was read back and
// found to hold every entry (QSettings alone would put a file cut off by a full disk in place),
// so a crash or a full disk leaves the old file or the new one. Stores in several programs may
// save at the same moment; a save takes the store lock, and in it takes in what the others saved.
// A save that cannot get the lock in time (another program holds it) saves nothing: the changes
// stay and are tried again. Stores on one file in one thread share their view of it, unsaved
// changes included, as QSettings objects do. A file that cannot be read as settings (not UTF-8,
// a NUL byte, lines that QSettings would drop, larger than 1 MiB) is never overwritten: the
// store moves it aside as "<file>.broken" (or "<file>.broken-<yyyyMMdd-HHmmss>" when that name
// is taken) and starts empty, as on a first start; recoveredBrokenFile() tells where it went.
// Only a regular file is read: anything else (a FIFO, a device, a folder) is a file that cannot
// be read; the store starts empty and never saves over it. A stored value that gives no text
// (a malformed "@Variant(...)", a typed value such as a point) reads as absent.
class SettingsStore
{
public:
    SettingsStore();                                // the user's own store
    explicit SettingsStore(const QString &iniFile); // a store kept in that file
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The file as it stands, read once where it is: no lock, no copy to read from; it never
    // writes to the file or its folder and never moves a broken file aside, whose values it
    // does not read either. Writes to it change only this object; its sync() saves nothing and
    // is true only while it holds no changes. Never null.
    static std::unique_ptr<SettingsStore> openReadOnly(const QString &iniFile);

    QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteSetting(const QString &section, const QString &key, const QString &value);
    void DeleteSection(const QString &section);

    // Writes pending changes to disk and takes in what others saved; true when the file holds
    // every change. After a failure the changes stay pending for the next sync. Changes are
    // also saved on their own once the event loop runs, again every second while another
    // program holds the lock, and when the store goes.
    bool sync();
    QString fileName() const;
    // How many times pending changes reached the file, by sync() or on their own; shared by the
    // stores on one file in this process.
    quint64 changesSaved() const;

    // Where a file that could not be read was moved when this store opened it or synced; empty
    // when that never happened.
    QString recoveredBrokenFile() const;

    // Why a store holds none of its file's values: empty when the file was read or does not
    // exist.
    QString readProblem() const;

    // $XDG_CONFIG_HOME/Pelko/Pelko.ini
    static QString defaultFileName();

private:
    struct SharedFile;
    struct ReadOnly
    {
    };
    SettingsStore(const QString &iniFile, ReadOnly);
    enum class SaveResult { Saved, Failed, FileChanged };
    void takeIn(settingsfile::FileState current, bool locked, std::optional<bool> broken = std::nullopt);
    bool keepAside(const QString &file);
    bool syncWaiting(std::chrono::milliseconds lockWait);
    bool save();
    SaveResult saveOnce();
    void requestSync();

    std::shared_ptr<SharedFile> m_file;
    std::unique_ptr<QObject> m_deferredSync;
    QString m_recoveredBrokenFile;
    bool m_syncRequested = false;
    bool m_readOnly = false;
};

} // namespace pelko
