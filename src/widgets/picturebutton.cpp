#include "widgets/picturebutton.h"

#include "widgets/pixelart.h"

#include <QPainter>

namespace pelko {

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
        m_scaled = crispPixmap(m_picture, ratio);
        m_scaledFor = ratio;
    }
    QPainter painter(this);
    QPointF at = crispCentre(size(), m_scaled, ratio);
    if (isDown())
        at += QPointF(1, 1);
    painter.drawPixmap(at, m_scaled);
}

} // namespace pelko
