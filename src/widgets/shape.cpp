#include "widgets/shape.h"

#include <QPainter>

namespace pelko {

Shape::Shape(Kind kind, QColor fill, QColor border, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_fill(fill)
    , m_border(border)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    switch (m_kind) {
    case Kind::Line:
        painter.fillRect(QRect(0, 0, width(), 1), m_border);
        break;
    case Kind::Rectangle:
        painter.setPen(m_border);
        painter.setBrush(m_fill);
        painter.drawRect(area);
        break;
    case Kind::RoundedRectangle: {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_border);
        painter.setBrush(m_fill);
        const qreal radius = qMin(width(), height()) / 6.0;
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, 0.5, 0.5), radius, radius);
        break;
    }
    }
}

} // namespace pelko
