#include "cli/storesnapshot.h"

#include <QDir>
#include <QFile>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

// The folders a private copy may go in: the temporary folder, then the user's runtime folder
// (private to the user already), for a TMPDIR that names no usable folder.
QStringList copyFolders()
{
    QStringList folders;
    // Empty when TMPDIR names no folder; a template without one would lead to the root folder.
    if (const QString temporary = QDir::tempPath(); !temporary.isEmpty())
        folders.append(temporary);
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QDir::isAbsolutePath(runtime) && !folders.contains(runtime))
        folders.append(runtime);
    return folders;
}

} // namespace

StoreSnapshot::StoreSnapshot(const QString &storeFile)
{
    QStringList problems;
    for (const QString &folder : copyFolders()) {
        m_folder = std::make_unique<QTemporaryDir>(folder + u"/pelko-quote-XXXXXX"_s);
        if (m_folder->isValid())
            break;
        problems.append(u"cannot make a private folder in %1: %2"_s.arg(folder, m_folder->errorString()));
        m_folder.reset();
    }
    if (!m_folder) {
        m_error = problems.isEmpty()
                      ? u"TMPDIR names no folder (\"%1\")"_s.arg(qEnvironmentVariable("TMPDIR"))
                      : problems.join(u"; "_s);
        return;
    }
    const QString copy = m_folder->filePath(u"Pelko.ini"_s);
    // A store that does not exist, or that this user may not read, reads as an empty one.
    QFile original(storeFile);
    if (original.open(QIODevice::ReadOnly)) {
        const QByteArray contents = original.readAll();
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.flush()) {
            m_error = u"cannot copy them to %1: %2"_s.arg(copy, file.errorString());
            return;
        }
    }
    m_store = std::make_unique<SettingsStore>(copy);
}

} // namespace pelko
