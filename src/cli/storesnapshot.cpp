#include "cli/storesnapshot.h"

#include <QDir>
#include <QFile>

namespace pelko {

using namespace Qt::StringLiterals;

StoreSnapshot::StoreSnapshot(const QString &storeFile)
{
    // Empty when TMPDIR names no folder; a template without one would lead to the root folder.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty()) {
        m_error = u"TMPDIR names no folder (\"%1\")"_s.arg(qEnvironmentVariable("TMPDIR"));
        return;
    }
    m_folder = std::make_unique<QTemporaryDir>(temporary + u"/pelko-quote-XXXXXX"_s);
    if (!m_folder->isValid()) {
        m_error = u"cannot make a private folder in %1: %2"_s.arg(temporary, m_folder->errorString());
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
