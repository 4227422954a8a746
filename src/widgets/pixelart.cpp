#include "widgets/pixelart.h"

#include "widgets/pixelicon.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <array>
#include <cmath>

static void initPelkoResources()
{
    Q_INIT_RESOURCE(pelko);
}

namespace pelko {

void initPictures()
{
    static const bool done = (initPelkoResources(), true);
    Q_UNUSED(done);
}

namespace {

// The sizes trays and title bars ask for; offered as they are, Qt would smooth the 32 pixel
// picture down (a blurred 22 pixel tray icon) or up.
constexpr std::array<int, 6> IconSizes{16, 22, 24, 32, 48, 64};

// The program icon at every size of IconSizes, as drawn for the desktop; a size that is
// missing comes from the 32 pixel one, enlarged or reduced pixel for pixel.
QList<QImage> drawnIconSizes()
{
    const QImage base(QStringLiteral(":/icons/pelko.png"));
    QList<QImage> images;
    if (base.isNull())
        return images;
    for (const int size : IconSizes) {
        QImage drawn(size == 32 ? QStringLiteral(":/icons/pelko.png")
                                : QStringLiteral(":/icons/pelko-%1.png").arg(size));
        if (drawn.size() != QSize(size, size))
            drawn = base.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        images.append(drawn.convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

// Each colour of one picture paired with the colour at the same pixel of the other.
QHash<QRgb, QRgb> colourPairs(const QImage &from, const QImage &to)
{
    QHash<QRgb, QRgb> pairs;
    const QImage a = from.convertToFormat(QImage::Format_ARGB32);
    const QImage b = to.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return pairs;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            pairs.insert(a.pixel(x, y), b.pixel(x, y));
    }
    return pairs;
}

QImage recoloured(QImage image, const QHash<QRgb, QRgb> &pairs)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, pairs.value(image.pixel(x, y), image.pixel(x, y)));
    }
    return image;
}

} // namespace

QIcon programIcon()
{
    initPictures();
    return QIcon(new PixelIconEngine(drawnIconSizes()));
}

QIcon alternateIcon()
{
    initPictures();
    // The same drawing at every size, in the alternate colours: the two pictures of the flash
    // cover the same pixels wherever the tray asks for a size the 32 pixel picture does not
    // have. The colours come from the two 32 pixel pictures.
    const QHash<QRgb, QRgb> pairs = colourPairs(QImage(QStringLiteral(":/icons/pelko.png")),
                                                QImage(QStringLiteral(":/icons/pelko-alt.png")));
    QList<QImage> images;
    for (const QImage &image : drawnIconSizes())
        images.append(recoloured(image, pairs));
    return QIcon(new PixelIconEngine(images));
}

QPixmap crispPixmap(const QPixmap &source, qreal devicePixelRatio, const QSize &area)
{
    if (source.isNull())
        return source;
    int factor = qMax(1, qRound(devicePixelRatio));
    const auto fits = [&](int f) {
        return area.isEmpty() || (source.width() * f <= qRound(area.width() * devicePixelRatio) &&
                                  source.height() * f <= qRound(area.height() * devicePixelRatio));
    };
    if (!fits(factor))
        factor = qMax(1, int(std::floor(devicePixelRatio)));
    const QSize size = source.size() * factor;
    QPixmap scaled =
        size == source.size() ? source : source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QPointF crispCentre(const QSize &area, const QPixmap &picture, qreal devicePixelRatio)
{
    const qreal x = std::floor((area.width() * devicePixelRatio - picture.width()) / 2);
    const qreal y = std::floor((area.height() * devicePixelRatio - picture.height()) / 2);
    return QPointF(x / devicePixelRatio, y / devicePixelRatio);
}

} // namespace pelko
