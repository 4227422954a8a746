#pragma once

#include <QtGlobal>

namespace pelko {

// Turns the presses that tray hosts report into single clicks. XEmbed hosts report a
// double click as a press followed by a double-click event (which the tray ignores);
// StatusNotifierItem hosts may report it as two presses. A press that follows the
// previous press within the double-click interval is therefore part of the same click.
class TrayClickFilter
{
public:
    explicit TrayClickFilter(int doubleClickIntervalMs);

    // Called for every press, with a monotonic time in milliseconds; true when the
    // press starts a new click.
    bool acceptPress(qint64 nowMs);

private:
    int m_interval;
    qint64 m_lastPress = 0;
    bool m_hasPressed = false;
};

} // namespace pelko
