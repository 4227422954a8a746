#pragma once

#include <QUrl>
#include <functional>

namespace pelko {

// Opens an address or a file with the program the desktop associates with it.
class Shell
{
public:
    virtual ~Shell() = default;

    // Hands url to the desktop's opener and returns at once. failed runs, on the user-interface
    // thread, when no opener could be started or the opener ended saying that it could not
    // open url; then or later, as the opener may take its time. It does not run when the
    // opener does its work.
    virtual void open(const QUrl &url, std::function<void()> failed) = 0;
    // For callers that leave a failure unreported.
    void open(const QUrl &url) { open(url, {}); }
    void openFile(const QString &path, std::function<void()> failed = {})
    {
        open(QUrl::fromLocalFile(path), std::move(failed));
    }
};

} // namespace pelko
