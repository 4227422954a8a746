#include "widgets/picturebox.h"

#include "widgets/pixelart.h"

#include <QPainter>

namespace pelko {

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureBox::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QPixmap scaled = crispPixmap(m_picture, ratio, size());
    QPainter painter(this);
    painter.drawPixmap(crispCentre(size(), scaled, ratio), scaled);
}

} // namespace pelko
