#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace pelko {

// A window-system colour value 0x00BBGGRR.
QColor colorFromValue(quint32 bgr);

// The window's Japanese UI font ("MS UI Gothic", mapped to a Linux font at start-up).
QFont uiFont(qreal pointSize, bool bold = false);

// Fills the widget's background with the colour (check boxes, panels).
void setBackground(QWidget *widget, QColor color);
// The face colour of buttons and drop-down lists, and their text colour.
void setFaceColors(QWidget *widget, QColor face, QColor text);
// The field colour of text boxes and lists, and their text colour.
void setFieldColors(QWidget *widget, QColor field, QColor text);
void setTextColor(QWidget *widget, QColor text);

} // namespace pelko
