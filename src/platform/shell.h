#pragma once

#include <QUrl>

namespace pelko {

// Opens an address or a file with the program the desktop associates with it.
class Shell
{
public:
    virtual ~Shell() = default;

    // False when the desktop could not open it; callers are free to ignore that.
    virtual bool open(const QUrl &url) = 0;
    bool openFile(const QString &path) { return open(QUrl::fromLocalFile(path)); }
};

} // namespace pelko
