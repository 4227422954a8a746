#pragma once

#include "platform/shell.h"

#include <QObject>

namespace pelko {

// Opens through xdg-open, whose exit status tells whether the desktop could open the address;
// without xdg-open, through QDesktopServices.
class QtShell : public Shell
{
public:
    QtShell() = default;
    ~QtShell() override;

    using Shell::open;
    void open(const QUrl &url, std::function<void()> failed) override;

private:
    // The parent of the openers still running.
    QObject m_openers;
};

} // namespace pelko
