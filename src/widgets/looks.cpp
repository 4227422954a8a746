#include "widgets/looks.h"

#include <QPalette>
#include <QWidget>

namespace pelko {

QColor colorFromValue(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QFont uiFont(qreal pointSize, bool bold)
{
    QFont font(QStringLiteral("MS UI Gothic"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget *widget, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Buttons, check boxes among them, fill their background from the Button role.
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

void setFaceColors(QWidget *widget, QColor face, QColor text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Base, face);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

void setFieldColors(QWidget *widget, QColor field, QColor text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

void setTextColor(QWidget *widget, QColor text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

} // namespace pelko
