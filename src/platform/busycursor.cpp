#include "platform/busycursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace pelko {

BusyCursor::BusyCursor()
{
    // The cursor functions of QGuiApplication need a QGuiApplication, not just a core one.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // On X11 the change reaches the server at once, so the cursor shows although the event
    // loop does not run until the command ends.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

BusyCursor::~BusyCursor()
{
    release();
}

void BusyCursor::release()
{
    if (!m_shown)
        return;
    m_shown = false;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace pelko
