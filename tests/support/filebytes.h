#pragma once

// A file's bytes read or written whole, for the tests that look at the settings file itself.
// Header-only, so that the tests of the core alone can use it too.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pelko::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's bytes; false when they were not all written.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace pelko::test
