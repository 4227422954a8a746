#pragma once

#include "platform/shell.h"

#include <QList>

namespace pelko {

// A shell for tests: records what it was asked to open.
class FakeShell : public Shell
{
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return succeeds;
    }

    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace pelko
