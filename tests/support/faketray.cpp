#include "support/faketray.h"

#include <QMenu>

namespace pelko {

void FakeTray::add()
{
    calls.append(QStringLiteral("add"));
    if (!available)
        return;
    shown = true;
    picture = Picture::Normal;
}

void FakeTray::setPicture(Picture newPicture)
{
    calls.append(newPicture == Picture::Alternate ? QStringLiteral("alternate") : QStringLiteral("normal"));
    picture = newPicture;
}

void FakeTray::pressRight(const QPoint &pos)
{
    if (shown && menu)
        menu->popup(pos);
}

void FakeTray::setAvailable(bool nowAvailable)
{
    if (available == nowAvailable)
        return;
    available = nowAvailable;
    if (!available)
        shown = false;
    emit availabilityChanged(available);
}

void FakeTray::answer(bool nowAvailable)
{
    known = true;
    setAvailable(nowAvailable);
    emit availabilityKnown();
}

void FakeTray::remove()
{
    calls.append(QStringLiteral("remove"));
    shown = false;
}

} // namespace pelko
