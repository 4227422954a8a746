#pragma once

#include "settings/settingsstore.h"

#include <QTemporaryDir>
#include <memory>

namespace pelko {

// The user's settings as they stand, read through a store opened on a private copy of the
// file. A store locks its file while it opens it, moves a file that it cannot read aside and
// saves when it closes; the filter must leave the user's settings exactly as they are, so all
// of that happens to the copy, which goes with the snapshot.
class StoreSnapshot
{
public:
    explicit StoreSnapshot(const QString &storeFile);

    // Null when no private copy could be made; errorString() then says why.
    const SettingsStore *store() const { return m_store.get(); }
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SettingsStore> m_store; // goes before the folder that holds its file
    QString m_error;
};

} // namespace pelko
