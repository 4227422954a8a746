#include "desktop/qt/trayclickfilter.h"

namespace pelko {

TrayClickFilter::TrayClickFilter(int doubleClickIntervalMs)
    : m_interval(doubleClickIntervalMs)
{}

bool TrayClickFilter::acceptPress(qint64 nowMs)
{
    const bool accepted = !m_hasPressed || nowMs - m_lastPress > m_interval;
    m_lastPress = nowMs;
    m_hasPressed = true;
    return accepted;
}

} // namespace pelko
