#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace pelko {

class SettingsStore;

// The user's private runtime folder, where the running copy keeps its lock and socket:
// $XDG_RUNTIME_DIR, or where that is unset or unusable, <temporary folder>/runtime-<user> as Qt
// chooses it; each is made when missing. Usable means a folder of the user's own that nobody
// else may enter (mode 0700).
struct RuntimeFolder
{
    QString path;    // empty: there is none
    QString problem; // why there is none, in one line for standard error
    QString notice;  // XDG_RUNTIME_DIR was set but unusable, and path is the other one
};
RuntimeFolder privateRuntimeFolder();

// $XDG_CACHE_HOME/Pelko, private to the user.
QString defaultTestPageFolder();
// The folder of the test page: the store's "System"/"TestPageFolder" when set (a browser
// confined as a snap cannot read hidden folders), else the default one.
QString testPageFolder(const SettingsStore &store);
QString testPageFile(const SettingsStore &store);

// The manual's file name for a locale: ReadMe.html, in Japanese, for a Japanese locale,
// ReadMe.en.html, in English, for every other.
QString readMeName(const QLocale &locale);
// Where the manual of that name may be, in the order looked at: beside the program (the build
// tree), then the installed documentation folder.
QStringList readMeCandidates(const QString &name = QStringLiteral("ReadMe.html"));
// The locale's manual at the first place that has it, or the Japanese one where a place has
// only that; else the locale's manual's installed path.
QString readMeFile(const QLocale &locale = QLocale());

// The home page: "System"/"HomePage", by default the address chosen at build time;
// the manual when neither names one.
QUrl homePage(const SettingsStore &store);

} // namespace pelko
