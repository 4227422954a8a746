#pragma once

#include <QIconEngine>
#include <QImage>
#include <QList>

namespace pelko {

// An icon drawn in pixels at a few sizes. Asked for another size (a tray at 200 % wants 44
// device pixels, at 150 % 33), it enlarges the drawing that fills the size best by a whole
// number, pixel for pixel, and centres it: never smoothed, so it keeps its few colours.
class PixelIconEngine : public QIconEngine
{
public:
    explicit PixelIconEngine(QList<QImage> drawings);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override;

    // The picture for a square of side device pixels.
    QImage drawnFor(int side) const;

private:
    QList<QImage> m_drawings;
};

} // namespace pelko
