#include "widgets/pixelicon.h"

#include <QPainter>
#include <QPixmap>

namespace pelko {

PixelIconEngine::PixelIconEngine(QList<QImage> drawings)
    : m_drawings(std::move(drawings))
{}

QImage PixelIconEngine::drawnFor(int side) const
{
    if (m_drawings.isEmpty() || side <= 0)
        return QImage();
    // The drawing that covers most of the square when enlarged by a whole number; the
    // smallest drawing, reduced pixel for pixel, where none fits.
    const QImage *best = nullptr;
    int bestSide = 0, bestFactor = 1;
    for (const QImage &drawing : m_drawings) {
        const int factor = side / drawing.width();
        const int covered = factor * drawing.width();
        // Of two that cover the same, the one drawn larger: drawn at the size asked beats enlarged.
        if (factor >= 1 && (covered > bestSide || (covered == bestSide && drawing.width() > best->width()))) {
            best = &drawing;
            bestSide = covered;
            bestFactor = factor;
        }
    }
    if (!best) {
        const QImage *smallest = &m_drawings.first();
        for (const QImage &drawing : m_drawings) {
            if (drawing.width() < smallest->width())
                smallest = &drawing;
        }
        return smallest->scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    const QImage enlarged = bestFactor == 1 ? *best
                                            : best->scaled(best->size() * bestFactor, Qt::IgnoreAspectRatio,
                                                           Qt::FastTransformation);
    if (enlarged.width() == side)
        return enlarged;
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((side - enlarged.width()) / 2, (side - enlarged.height()) / 2, enlarged);
    return square;
}

void PixelIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = qRound(qMin(rect.width(), rect.height()) * ratio);
    QImage image = drawnFor(side);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(ratio);
    const QSizeF logical = QSizeF(image.size()) / ratio;
    painter->drawImage(QPointF(rect.x() + (rect.width() - logical.width()) / 2,
                               rect.y() + (rect.height() - logical.height()) / 2),
                       image);
}

QPixmap PixelIconEngine::pixmap(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = qMin(size.width(), size.height());
    const QImage image = drawnFor(side);
    if (image.isNull() || size.width() == size.height())
        return QPixmap::fromImage(image);
    // A square drawing centred in a size that is not square.
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage((size.width() - side) / 2, (size.height() - side) / 2, image);
    painter.end();
    return QPixmap::fromImage(canvas);
}

QSize PixelIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    return size;
}

QList<QSize> PixelIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const QImage &drawing : std::as_const(m_drawings))
        sizes.append(drawing.size());
    return sizes;
}

QString PixelIconEngine::key() const
{
    return QStringLiteral("PixelIconEngine");
}

QIconEngine *PixelIconEngine::clone() const
{
    return new PixelIconEngine(m_drawings);
}

bool PixelIconEngine::isNull()
{
    return m_drawings.isEmpty();
}

} // namespace pelko
