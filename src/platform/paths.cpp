#include "platform/paths.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef PELKO_INSTALL_DOCDIR
#define PELKO_INSTALL_DOCDIR "/usr/local/share/doc/pelko"
#endif

namespace pelko {

QString defaultTestPageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pelko");
}

QString testPageFolder(const SettingsStore &store)
{
    const QString chosen = readSetting(store, Settings::TestPageFolder);
    return chosen.isEmpty() ? defaultTestPageFolder() : QDir::cleanPath(chosen);
}

QString testPageFile(const SettingsStore &store)
{
    return testPageFolder(store) + QStringLiteral("/pelkotest.html");
}

QStringList readMeCandidates()
{
    // Beside the program in the build tree; then where an installation put it, relative to
    // the program so that any prefix works (a package, ~/.local); then the configured place.
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + QStringLiteral("/ReadMe.html"),
            QDir::cleanPath(programDir + QStringLiteral("/" PELKO_DOCDIR_FROM_BINDIR "/ReadMe.html")),
            QStringLiteral(PELKO_INSTALL_DOCDIR "/ReadMe.html")};
}

QString readMeFile()
{
    const QStringList candidates = readMeCandidates();
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return candidates.last();
}

QUrl homePage(const SettingsStore &store)
{
    const QString address = readSetting(store, Settings::HomePage);
    if (address.isEmpty())
        return QUrl::fromLocalFile(readMeFile());
    return QUrl::fromUserInput(address);
}

} // namespace pelko
