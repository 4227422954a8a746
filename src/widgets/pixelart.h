#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace pelko {

// Makes the program's pictures (resources/pelko.qrc) available; harmless to call twice.
void initPictures();

QIcon programIcon();   // yellow ">" with a red shadow
QIcon alternateIcon(); // red ">" with a yellow shadow, shown while the tray icon flashes

// A pixel-art picture for a screen of the given device pixel ratio: every pixel becomes an
// equal square of whole device pixels, never smoothed, so it stays sharp and even. The square's
// side is the ratio rounded (2 at 150 %), or, where the picture would then not fit the area
// (logical pixels; an empty area fits all), the ratio rounded down, at least 1. Its device
// pixel ratio is the screen's, so it is drawn pixel for pixel. A null picture stays null.
QPixmap crispPixmap(const QPixmap &source, qreal devicePixelRatio, const QSize &area = QSize());

// Where to draw a crisp picture centred in an area of the given logical size, on whole
// device pixels.
QPointF crispCentre(const QSize &area, const QPixmap &picture, qreal devicePixelRatio);

} // namespace pelko
