#pragma once

#include "platform/shell.h"

#include <QList>

namespace pelko {

// A shell for tests: records what it was asked to open; an opener that fails reports it at
// once.
class FakeShell : public Shell
{
public:
    using Shell::open;
    void open(const QUrl &url, std::function<void()> failed) override
    {
        opened.append(url);
        if (!succeeds && failed)
            failed();
    }

    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace pelko
