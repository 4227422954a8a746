#include "mainwindow/pixelart.h"

#include <QFile>
#include <cmath>

static void initPelkoResources()
{
#ifdef PELKO_HAVE_RESOURCES
    Q_INIT_RESOURCE(pelko);
#endif
}

namespace pelko {

void initPictures()
{
    static const bool done = (initPelkoResources(), true);
    Q_UNUSED(done);
}

QIcon programIcon()
{
    initPictures();
    return QIcon(QStringLiteral(":/icons/pelko.png"));
}

QIcon alternateIcon()
{
    initPictures();
    return QIcon(QStringLiteral(":/icons/pelko-alt.png"));
}

QPixmap crispPixmap(const QPixmap &source, qreal devicePixelRatio)
{
    if (source.isNull())
        return source;
    const int factor = qMax(1, int(std::floor(devicePixelRatio + 1e-6)));
    QPixmap scaled =
        factor == 1 ? source
                    : source.scaled(source.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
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
