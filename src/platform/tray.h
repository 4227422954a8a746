#pragma once

#include <QObject>

class QMenu;

namespace pelko {

// The program's one icon in the notification area, with the tooltip "Pelko".
class Tray : public QObject
{
    Q_OBJECT

public:
    enum class Picture { Normal, Alternate };

    using QObject::QObject;

    // Whether the desktop has a notification area that can show the icon now. Tray hosts
    // come and go (a panel that crashes, restarts or starts after the program):
    // availabilityChanged() tells of each change.
    virtual bool isAvailable() const = 0;
    // False while the desktop has not yet answered whether a notification area exists
    // (the question does not hold the program up); availabilityKnown() tells when it has.
    virtual bool isAvailabilityKnown() const { return true; }
    virtual bool isShown() const = 0;
    // Shows the icon with the normal picture; no effect while it is shown.
    virtual void add() = 0;
    virtual void setPicture(Picture picture) = 0;
    // Removes the icon; no effect when there is none.
    virtual void remove() = 0;
    // The menu a right press on the icon pops up. Tray hosts that draw menus themselves
    // (StatusNotifierItem) are handed it; for the others Qt pops it up at the mouse.
    virtual void setMenu(QMenu *menu) = 0;

signals:
    // One press of the left button; a double click arrives as one press.
    void leftPressed();
    // The tray host appeared or went away; an icon shown while it went away is gone with it.
    void availabilityChanged(bool available);
    // The first answer came: isAvailable() now tells of the desktop, not of the wait.
    void availabilityKnown();
};

} // namespace pelko
