#include "platform/paths.h"

#include "platform/language.h"
#include "settings/schema.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PELKO_INSTALL_DOCDIR
#define PELKO_INSTALL_DOCDIR "/usr/local/share/doc/pelko"
#endif

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

QString userName(uid_t uid)
{
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why folder cannot be the runtime folder, as the end of a sentence that names it; empty when
// it can. A missing folder is made, as Qt makes it.
QString runtimeFolderFault(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) == 0) {
        // Whatever the umask took away.
        ::chmod(name.constData(), 0700);
        return QString();
    }
    if (errno != EEXIST)
        return u"%1 cannot be made (%2)"_s.arg(folder, errorText(errno));
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0)
        return u"%1 cannot be read (%2)"_s.arg(folder, errorText(errno));
    if (!S_ISDIR(info.st_mode))
        return u"%1 is not a folder"_s.arg(folder);
    if (info.st_uid != ::geteuid())
        return u"%1 is not yours (it belongs to %2)"_s.arg(folder, userName(info.st_uid));
    const QString mode = u"0"_s + QString::number(info.st_mode & 0777, 8);
    if ((info.st_mode & 0077) != 0)
        return u"%1 is open to others (mode %2)"_s.arg(folder, mode);
    if ((info.st_mode & 0700) != 0700)
        return u"%1 is not writable for you (mode %2)"_s.arg(folder, mode);
    return QString();
}

} // namespace

RuntimeFolder privateRuntimeFolder()
{
    RuntimeFolder result;
    const QString fromEnvironment = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString environmentFault;
    if (!fromEnvironment.isEmpty()) {
        environmentFault = runtimeFolderFault(fromEnvironment);
        if (environmentFault.isEmpty()) {
            result.path = fromEnvironment;
            return result;
        }
    }
    // Where Qt looks when XDG_RUNTIME_DIR does not serve. QDir::tempPath() is empty when TMPDIR
    // names a folder that does not exist, which would put the folder at the root.
    QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        temporary = u"/tmp"_s;
    const QString fallback = temporary + u"/runtime-"_s + userName(::geteuid());
    const QString fallbackFault = runtimeFolderFault(fallback);
    if (fallbackFault.isEmpty()) {
        result.path = fallback;
        if (!environmentFault.isEmpty())
            result.notice = u"XDG_RUNTIME_DIR %1; using %2 instead"_s.arg(environmentFault, fallback);
        return result;
    }
    result.problem =
        fromEnvironment.isEmpty()
            ? u"no private runtime folder: XDG_RUNTIME_DIR is unset, and %1"_s.arg(fallbackFault)
            : u"no private runtime folder: XDG_RUNTIME_DIR %1, and %2"_s.arg(environmentFault, fallbackFault);
    return result;
}

QString defaultTestPageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pelko");
}

QString testPageFolder(const SettingsStore &store)
{
    const QString chosen = readStoredText(store, Settings::TestPageFolder);
    return chosen.isEmpty() ? defaultTestPageFolder() : QDir::cleanPath(chosen);
}

QString testPageFile(const SettingsStore &store)
{
    return testPageFolder(store) + QStringLiteral("/pelkotest.html");
}

QString readMeName(const QLocale &locale)
{
    return isJapaneseLocale(locale) ? QStringLiteral("ReadMe.html") : QStringLiteral("ReadMe.en.html");
}

QStringList readMeCandidates(const QString &name)
{
    // Beside the program in the build tree; then where an installation put it, relative to
    // the program so that any prefix works (a package, ~/.local); then the configured place.
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + u'/' + name,
            QDir::cleanPath(programDir + QStringLiteral("/" PELKO_DOCDIR_FROM_BINDIR "/") + name),
            QStringLiteral(PELKO_INSTALL_DOCDIR "/") + name};
}

QString readMeFile(const QLocale &locale)
{
    // The manual in the locale's language; where only the Japanese one is installed beside
    // this copy of the program, that one rather than none.
    const QString name = readMeName(locale);
    const QStringList wanted = readMeCandidates(name);
    const QStringList japanese = readMeCandidates(QStringLiteral("ReadMe.html"));
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (QFileInfo(wanted[i]).isFile())
            return wanted[i];
        if (QFileInfo(japanese[i]).isFile())
            return japanese[i];
    }
    return wanted.last();
}

QUrl homePage(const SettingsStore &store)
{
    const QString address = readStoredText(store, Settings::HomePage);
    if (address.isEmpty())
        return QUrl::fromLocalFile(readMeFile());
    return QUrl::fromUserInput(address);
}

} // namespace pelko
