#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace pelko {

// Makes the program's pictures (resources/pelko.qrc) available; harmless to call twice.
void initPictures();

QIcon programIcon();   // yellow ">" with a red shadow
QIcon alternateIcon(); // red ">" with a yellow shadow, shown while the tray icon flashes

// A pixel-art picture for a screen of the given device pixel ratio: scaled to its size on
// that screen with nearest-neighbour sampling, never smoothed, so it stays sharp. At a whole
// ratio every pixel becomes an equal square; at a fractional one (150 %) some rows and
// columns come out one device pixel wider than others, which keeps the picture its size
// without blurring it. Its device pixel ratio is the screen's, so it is drawn pixel for
// pixel. A null picture stays null.
QPixmap crispPixmap(const QPixmap &source, qreal devicePixelRatio);

// Where to draw a crisp picture centred in an area of the given logical size, on whole
// device pixels.
QPointF crispCentre(const QSize &area, const QPixmap &picture, qreal devicePixelRatio);

} // namespace pelko
