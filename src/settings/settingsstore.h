#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace pelko {

// The per-user key/value store of every setting; every value is a text.
class SettingsStore
{
public:
    SettingsStore();                                // the user's own store
    explicit SettingsStore(const QString &iniFile); // a store kept in that file
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString ReadSetting(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteSetting(const QString &section, const QString &key, const QString &value);
    void DeleteSection(const QString &section);

    // Writes pending changes to disk; true when the file holds them.
    bool sync();
    QString fileName() const;

    // $XDG_CONFIG_HOME/Pelko/Pelko.ini
    static QString defaultFileName();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace pelko
