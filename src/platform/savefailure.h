#pragma once

// How every window tells of settings that could not be saved. Header-only: the settings dialog
// and the main window, which share no library above the platform, both tell of it.

#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>

namespace pelko {

inline QString saveFailedMessage(const QString &file)
{
    return QCoreApplication::translate("SaveFailure", "設定を保存できませんでした。\n") + file;
}

// Whether the outcome of a save of the store is to be told to the user: a failure is, once; the
// same failure at the saves that follow is not, until the file takes the changes, be it at a
// save told of here or at one the store made on its own. The changes stay pending in the store,
// so the user has been told what is at stake already.
inline bool saveFailureIsNews(const SettingsStore &store, bool saved)
{
    // For each file: how many saves had reached it when its failure was told.
    static QHash<QString, quint64> toldAfter;
    if (saved) {
        toldAfter.remove(store.fileName());
        return false;
    }
    const auto told = toldAfter.constFind(store.fileName());
    if (told != toldAfter.constEnd() && *told == store.changesSaved())
        return false;
    toldAfter.insert(store.fileName(), store.changesSaved());
    return true;
}

} // namespace pelko
