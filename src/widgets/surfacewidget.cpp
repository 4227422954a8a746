#include "widgets/surfacewidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pelko {

namespace {

constexpr int BorderWidth = 2;

// The window system's virtual-key code of a Qt key; 0 for keys without one.
qint16 virtualKeyCode(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return qint16(0x41 + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return qint16(0x30 + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return qint16(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_CapsLock:
        return 0x14;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        return 0;
    }
}

qint16 shiftState(Qt::KeyboardModifiers modifiers)
{
    qint16 shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= 1;
    if (modifiers & Qt::ControlModifier)
        shift |= 2;
    if (modifiers & Qt::AltModifier)
        shift |= 4;
    return shift;
}

} // namespace

SurfaceWidget::SurfaceWidget(QWidget *parent)
    : QWidget(parent)
    , m_surface(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
}

void SurfaceWidget::setBorderStyle(BorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    const int margin = style == BorderStyle::FixedSingle ? BorderWidth : 0;
    setContentsMargins(margin, margin, margin, margin);
    update();
}

void SurfaceWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = drawingArea();
    // Where the image does not reach, the background shows.
    painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Button));
    painter.save();
    painter.setClipRect(area);
    // No smoothing: at a device-pixel ratio other than the image's, pixels are repeated.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // One image pixel to one device pixel, at fractional ratios too.
    const QImage &image = m_surface.image();
    const QSizeF shown = QSizeF(image.size()) / devicePixelRatioF();
    painter.drawImage(QRectF(QPointF(area.topLeft()), shown), image, QRectF(image.rect()));
    painter.restore();

    if (m_borderStyle == BorderStyle::FixedSingle) {
        const QPalette &colors = palette();
        const int r = width() - 1, b = height() - 1;
        // Sunken: shadow on the top and left, light on the bottom and right.
        painter.setPen(colors.color(QPalette::Active, QPalette::Dark));
        painter.drawLine(0, 0, r - 1, 0);
        painter.drawLine(0, 0, 0, b - 1);
        painter.setPen(colors.color(QPalette::Active, QPalette::Shadow));
        painter.drawLine(1, 1, r - 2, 1);
        painter.drawLine(1, 1, 1, b - 2);
        painter.setPen(colors.color(QPalette::Active, QPalette::Light));
        painter.drawLine(0, b, r, b);
        painter.drawLine(r, 0, r, b);
        painter.setPen(colors.color(QPalette::Active, QPalette::Midlight));
        painter.drawLine(1, b - 1, r - 1, b - 1);
        painter.drawLine(r - 1, 1, r - 1, b - 1);
    }
}

void SurfaceWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    emit gotFocus();
}

void SurfaceWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    emit lostFocus();
}

void SurfaceWidget::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    emit keyDown(virtualKeyCode(event->key()), shiftState(event->modifiers()));
}

void SurfaceWidget::mousePressEvent(QMouseEvent *event)
{
    qint16 button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPointF at =
        (event->position() - QPointF(drawingArea().topLeft())) / m_surface.logicalPixelsPerPixel();
    emit mouseDown(button, shiftState(event->modifiers()), float(at.x()), float(at.y()));
}

} // namespace pelko
