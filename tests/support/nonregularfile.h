#pragma once

// What a user may find in the place of a settings file that is not a regular file: a FIFO, a
// link to one, or a folder. Header-only, so that the tests of the core alone can use it too.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace pelko::test {

// The kinds makeNonRegularFile() knows, as the test tables name them.
inline QStringList nonRegularFileKinds()
{
    return {QStringLiteral("FIFO"), QStringLiteral("link to a FIFO"), QStringLiteral("folder")};
}

// Puts a file of the KIND in PATH's place; a linked FIFO is made in SPARE_FOLDER. Gives the
// path of the FIFO or folder itself (PATH unless it is a link), or nothing when it failed.
inline QString makeNonRegularFile(const QString &kind, const QString &path, const QString &spareFolder)
{
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path) ? path : QString();
    const bool linked = kind == QLatin1String("link to a FIFO");
    const QString fifo = linked ? spareFolder + QStringLiteral("/fifo") : path;
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return QString();
    if (linked && !QFile::link(fifo, path))
        return QString();
    return fifo;
}

} // namespace pelko::test
