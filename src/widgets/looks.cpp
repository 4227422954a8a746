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

QPalette fixedColorsPalette()
{
    const QColor button(0xF0, 0xF0, 0xF0);
    QPalette palette(Qt::black, button, Qt::white, QColor(0xA0, 0xA0, 0xA0), QColor(0xA0, 0xA0, 0xA0),
                     Qt::black, Qt::white, Qt::white, button);
    palette.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    palette.setColor(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    palette.setColor(QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
    const QColor disabled(0x78, 0x78, 0x78);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Base, button);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return palette;
}

void useFixedColors(QWidget *window)
{
    window->setPalette(fixedColorsPalette());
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
