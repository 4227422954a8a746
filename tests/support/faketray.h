#pragma once

#include "platform/tray.h"

#include <QPoint>
#include <QStringList>

namespace pelko {

// A tray for tests: records every call ("add", "normal", "alternate", "remove") and lets
// the test press the icon.
class FakeTray : public Tray
{
    Q_OBJECT

public:
    using Tray::Tray;

    bool isAvailable() const override { return available; }
    bool isAvailabilityKnown() const override { return known; }
    bool isShown() const override { return shown; }
    void add() override;
    void setPicture(Picture picture) override;
    void remove() override;
    void setMenu(QMenu *newMenu) override { menu = newMenu; }

    void pressLeft() { emit leftPressed(); }
    // The tray host appears or goes away, taking a shown icon with it.
    void setAvailable(bool nowAvailable);
    // The desktop's first answer comes (with known = false and available = false before).
    void answer(bool nowAvailable);
    // Pops up the menu as a tray host does.
    void pressRight(const QPoint &pos = QPoint(10, 10));

    bool available = true;
    bool known = true;
    bool shown = false;
    Picture picture = Picture::Normal;
    QMenu *menu = nullptr;
    QStringList calls;
};

} // namespace pelko
