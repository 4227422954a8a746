#include "widgets/pixelart.h"

#include <QFile>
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

// The 32 pixel picture at every size, enlarged or reduced pixel for pixel.
QIcon nearestNeighbourIcon(const QString &path)
{
    const QPixmap base(path);
    QIcon icon;
    if (base.isNull())
        return icon;
    for (const int size : IconSizes) {
        icon.addPixmap(size == base.width()
                           ? base
                           : base.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return icon;
}

} // namespace

QIcon programIcon()
{
    initPictures();
    // The drawn sizes of the desktop icon; a size that is missing comes from the 32 pixel one.
    const QPixmap base(QStringLiteral(":/icons/pelko.png"));
    QIcon icon;
    if (base.isNull())
        return icon;
    for (const int size : IconSizes) {
        QPixmap drawn(size == 32 ? QStringLiteral(":/icons/pelko.png")
                                 : QStringLiteral(":/icons/pelko-%1.png").arg(size));
        if (drawn.size() != QSize(size, size))
            drawn = base.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        icon.addPixmap(drawn);
    }
    return icon;
}

QIcon alternateIcon()
{
    initPictures();
    return nearestNeighbourIcon(QStringLiteral(":/icons/pelko-alt.png"));
}

QPixmap crispPixmap(const QPixmap &source, qreal devicePixelRatio)
{
    if (source.isNull())
        return source;
    const QSize size(qMax(1, qRound(source.width() * devicePixelRatio)),
                     qMax(1, qRound(source.height() * devicePixelRatio)));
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
