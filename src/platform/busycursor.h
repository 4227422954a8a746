#pragma once

namespace pelko {

// Shows the wait cursor over the program's windows while a long command runs: from
// construction to release() or destruction, whichever comes first. Release it before a
// message box, which must not show the wait cursor. Without a QGuiApplication (the
// commands also run in programs without windows) it does nothing.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void release();

private:
    bool m_shown = false;
};

} // namespace pelko
