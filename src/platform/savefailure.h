#pragma once

// How every window tells of settings that could not be saved. Header-only: the settings dialog
// and the main window, which share no library above the platform, both tell of it.

#include <QCoreApplication>
#include <QSet>
#include <QString>

namespace pelko {

inline QString saveFailedMessage(const QString &file)
{
    return QCoreApplication::translate("SaveFailure", "設定を保存できませんでした。\n") + file;
}

// Whether the outcome of a save of file is to be told to the user: a failure is, once; the same
// failure at the saves that follow is not, until a save of that file succeeds again. The changes
// stay pending in the store, so the user has been told what is at stake already.
inline bool saveFailureIsNews(const QString &file, bool saved)
{
    static QSet<QString> told;
    if (saved) {
        told.remove(file);
        return false;
    }
    if (told.contains(file))
        return false;
    told.insert(file);
    return true;
}

} // namespace pelko
