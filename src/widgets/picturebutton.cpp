#include "widgets/picturebutton.h"

#include "widgets/pixelart.h"

#include <QPainter>

namespace pelko {

namespace {

// The button's frame and the inner line that carries the focus cue; the picture stays inside.
constexpr int FrameWidth = 2;

} // namespace

PictureButton::PictureButton(QWidget *parent)
    : QPushButton(parent)
{}

void PictureButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_scaledFor = 0;
    update();
}

void PictureButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (m_picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_scaledFor != ratio) {
        m_scaled = crispPixmap(m_picture, ratio, size() - QSize(2 * FrameWidth, 2 * FrameWidth));
        m_scaledFor = ratio;
    }
    QPainter painter(this);
    QPointF at = crispCentre(size(), m_scaled, ratio);
    if (isDown())
        at += QPointF(1, 1);
    painter.drawPixmap(at, m_scaled);
}

} // namespace pelko
