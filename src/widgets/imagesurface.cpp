#include "widgets/imagesurface.h"

#include "widgets/surfacewidget.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace pelko {

namespace {

// Line arithmetic on 32-bit coordinates overflows 64 bits in its products.
__extension__ typedef __int128 Wide;

ColorValue toColorValue(QRgb rgb)
{
    return ColorValue(qRed(rgb)) | ColorValue(qGreen(rgb)) << 8 | ColorValue(qBlue(rgb)) << 16;
}

qreal logicalDpi(const QWidget *widget, Qt::Orientation orientation)
{
    const QScreen *screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const qreal dpi =
        orientation == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96;
}

} // namespace

ImageSurface::ImageSurface(SurfaceWidget *view)
    : m_view(view)
{}

int ImageSurface::deviceScale() const
{
    return std::max(1, qRound(m_view->devicePixelRatioF()));
}

qreal ImageSurface::logicalPixelsPerPixel() const
{
    return deviceScale() / m_view->devicePixelRatioF();
}

QSize ImageSurface::pixelSize() const
{
    // The whole pixels that fit into the device pixels of the drawing area.
    const QSize area = m_view->drawingArea().size();
    const qreal ratio = m_view->devicePixelRatioF();
    const int scale = deviceScale();
    const auto pixels = [&](int logical) {
        return std::max(0, int(std::floor(logical * ratio + 1e-6)) / scale);
    };
    return QSize(pixels(area.width()), pixels(area.height()));
}

ColorValue ImageSurface::pixel(int x, int y) const
{
    if (m_image.isNull())
        return 0;
    const int scale = qRound(m_image.devicePixelRatio());
    if (x < 0 || y < 0 || x >= m_image.width() / scale || y >= m_image.height() / scale)
        return 0;
    return toColorValue(m_image.pixel(x * scale, y * scale));
}

void ImageSurface::setBorderless()
{
    m_view->setBorderStyle(SurfaceWidget::BorderStyle::None);
}

void ImageSurface::setPixelUnits()
{
    // This surface measures and draws in pixels only.
}

double ImageSurface::textWidth(const QString &text) const
{
    const QFontMetricsF metrics(m_view->font(), m_view);
    double widest = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        widest = std::max(widest, double(metrics.horizontalAdvance(line.toString())));
    return widest / logicalPixelsPerPixel();
}

double ImageSurface::textHeight(const QString &text) const
{
    const QFontMetricsF metrics(m_view->font(), m_view);
    return metrics.height() * double(text.count(u'\n') + 1) / logicalPixelsPerPixel();
}

void ImageSurface::setPersistentDrawing(bool on)
{
    if (!on)
        m_view->update();
}

void ImageSurface::clear()
{
    prepareImage();
    m_image.fill(toRgb(m_backColor));
}

void ImageSurface::setDrawingColor(ColorValue color)
{
    m_drawColor = color;
}

void ImageSurface::moveTo(int x, int y)
{
    m_current = QPoint(x, y);
}

void ImageSurface::lineTo(int x, int y)
{
    prepareImage();
    const QRgb rgb = toRgb(m_drawColor);
    const qint64 x0 = m_current.x(), y0 = m_current.y(), x1 = x, y1 = y;
    m_current = QPoint(x, y);

    const qint64 dx = x1 - x0, dy = y1 - y0;
    if (dy == 0) {
        if (dx > 0)
            fillRow(y0, x0, x1 - 1, rgb);
        else if (dx < 0)
            fillRow(y0, x1 + 1, x0, rgb);
        return;
    }
    if (dx == 0) {
        if (dy > 0)
            fillColumn(x0, y0, y1 - 1, rgb);
        else
            fillColumn(x0, y1 + 1, y0, rgb);
        return;
    }

    // One pixel for each step along the longer axis, the other coordinate rounded to the
    // nearest pixel (halves towards the start). Only the steps whose coordinate along the
    // longer axis lies on the image are visited, so distant end points cost nothing.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const qint64 major0 = alongX ? x0 : y0, minor0 = alongX ? y0 : x0;
    const qint64 majorDelta = alongX ? dx : dy, minorDelta = alongX ? dy : dx;
    const qint64 steps = std::abs(majorDelta), minorSpan = std::abs(minorDelta);
    const int majorStep = majorDelta > 0 ? 1 : -1, minorStep = minorDelta > 0 ? 1 : -1;
    const int scale = qRound(m_image.devicePixelRatio());
    const qint64 limit = (alongX ? m_image.width() : m_image.height()) / scale;

    qint64 first = 0, last = steps - 1;
    if (majorStep > 0) {
        first = std::max(first, -major0);
        last = std::min(last, limit - 1 - major0);
    } else {
        first = std::max(first, major0 - (limit - 1));
        last = std::min(last, major0);
    }
    for (qint64 k = first; k <= last; ++k) {
        const qint64 offset = qint64((Wide(2) * k * minorSpan + steps - 1) / (Wide(2) * steps));
        const qint64 major = major0 + majorStep * k, minor = minor0 + minorStep * offset;
        const qint64 px = alongX ? major : minor, py = alongX ? minor : major;
        if (px >= 0 && py >= 0 && px < m_image.width() / scale && py < m_image.height() / scale)
            plot(int(px), int(py), rgb);
    }
}

void ImageSurface::setPixel(int x, int y, ColorValue color)
{
    prepareImage();
    plot(x, y, toRgb(color));
}

void ImageSurface::drawRectOutline(int x1, int y1, int x2, int y2, ColorValue color)
{
    prepareImage();
    const QRgb rgb = toRgb(color);
    const qint64 left = std::min(x1, x2), right = std::max(x1, x2);
    const qint64 top = std::min(y1, y2), bottom = std::max(y1, y2);
    fillRow(top, left, right, rgb);
    fillRow(bottom, left, right, rgb);
    fillColumn(left, top, bottom, rgb);
    fillColumn(right, top, bottom, rgb);
}

void ImageSurface::drawText(int x, int y, const QString &text)
{
    prepareImage();
    if (m_image.isNull())
        return;
    const QFontMetricsF metrics(m_view->font(), m_view);
    QPainter painter(&m_image);
    painter.setFont(m_view->font());
    painter.setPen(QColor::fromRgb(toRgb(m_drawColor)));
    painter.drawText(QPointF(x, y + metrics.ascent() / logicalPixelsPerPixel()), text);
}

void ImageSurface::refresh()
{
    m_view->repaint();
}

int ImageSurface::width() const
{
    return pixelSize().width();
}

int ImageSurface::height() const
{
    return pixelSize().height();
}

QRectF ImageSurface::outerGeometry() const
{
    // The container measures in its own pixels, not in the surface's.
    const QRect outer = m_view->geometry();
    const double tpx = 1440.0 / logicalDpi(m_view, Qt::Horizontal);
    const double tpy = 1440.0 / logicalDpi(m_view, Qt::Vertical);
    return QRectF(outer.x() * tpx, outer.y() * tpy, outer.width() * tpx, outer.height() * tpy);
}

double ImageSurface::twipsPerPixelX() const
{
    return 1440.0 / logicalDpi(m_view, Qt::Horizontal) * logicalPixelsPerPixel();
}

double ImageSurface::twipsPerPixelY() const
{
    return 1440.0 / logicalDpi(m_view, Qt::Vertical) * logicalPixelsPerPixel();
}

ColorValue ImageSurface::systemColor(int index) const
{
    QPalette::ColorRole role;
    switch (index) {
    case ButtonFace:
        role = QPalette::Button;
        break;
    case ButtonShadow:
        role = QPalette::Dark;
        break;
    case ButtonText:
        role = QPalette::ButtonText;
        break;
    case ButtonHighlight:
        role = QPalette::Light;
        break;
    case DarkShadow:
        role = QPalette::Shadow;
        break;
    default:
        return 0;
    }
    return toColorValue(m_view->palette().color(QPalette::Active, role).rgb());
}

void ImageSurface::prepareImage()
{
    const int scale = deviceScale();
    const QSize size = pixelSize() * scale;
    if (m_image.size() == size && qRound(m_image.devicePixelRatio()) == scale)
        return;
    QImage next(size, QImage::Format_RGB32);
    if (next.isNull()) {
        m_image = QImage();
        return;
    }
    // Fonts are measured on the widget; the image must resolve point sizes to the same
    // number of device pixels.
    const qreal perPixel = logicalPixelsPerPixel();
    next.setDotsPerMeterX(qRound(logicalDpi(m_view, Qt::Horizontal) / perPixel / 0.0254));
    next.setDotsPerMeterY(qRound(logicalDpi(m_view, Qt::Vertical) / perPixel / 0.0254));
    next.setDevicePixelRatio(scale);
    next.fill(toRgb(m_backColor));
    if (!m_image.isNull()) {
        QPainter painter(&next);
        painter.drawImage(QPointF(0, 0), m_image);
    }
    m_image = next;
}

QRgb ImageSurface::toRgb(ColorValue color) const
{
    if (isSystemColorReference(color))
        color = systemColor(int(color & ~SystemColorFlag));
    return qRgb(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

void ImageSurface::plot(int x, int y, QRgb rgb)
{
    const int scale = qRound(m_image.devicePixelRatio());
    if (m_image.isNull() || x < 0 || y < 0 || x >= m_image.width() / scale || y >= m_image.height() / scale)
        return;
    for (int row = 0; row < scale; ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y * scale + row));
        std::fill(line + x * scale, line + (x + 1) * scale, rgb);
    }
}

void ImageSurface::fillRow(qint64 y, qint64 x1, qint64 x2, QRgb rgb)
{
    if (m_image.isNull())
        return;
    const int scale = qRound(m_image.devicePixelRatio());
    const qint64 from = std::max<qint64>(x1, 0), to = std::min<qint64>(x2, m_image.width() / scale - 1);
    if (y < 0 || y >= m_image.height() / scale)
        return;
    for (qint64 x = from; x <= to; ++x)
        plot(int(x), int(y), rgb);
}

void ImageSurface::fillColumn(qint64 x, qint64 y1, qint64 y2, QRgb rgb)
{
    if (m_image.isNull())
        return;
    const int scale = qRound(m_image.devicePixelRatio());
    const qint64 from = std::max<qint64>(y1, 0), to = std::min<qint64>(y2, m_image.height() / scale - 1);
    if (x < 0 || x >= m_image.width() / scale)
        return;
    for (qint64 y = from; y <= to; ++y)
        plot(int(x), int(y), rgb);
}

} // namespace pelko
