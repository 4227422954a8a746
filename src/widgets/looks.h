#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace pelko {

// A window-system colour value 0x00BBGGRR.
QColor colorFromValue(quint32 bgr);

// The window's Japanese UI font ("MS UI Gothic", mapped to a Linux font at start-up).
QFont uiFont(qreal pointSize, bool bold = false);

// The light palette a window with fixed colours starts from, whatever the desktop's theme:
// the roles its controls draw with and that the layout does not set (the square of a check
// box, the frames and shades of buttons and boxes, a list's selection, disabled text).
QPalette fixedColorsPalette();
// Gives the window that palette; call it before setting the layout's own colours.
void useFixedColors(QWidget *window);

// Fills the widget's background with the colour (check boxes, panels).
void setBackground(QWidget *widget, QColor color);
// The face colour of buttons and drop-down lists, and their text colour.
void setFaceColors(QWidget *widget, QColor face, QColor text);
// The field colour of text boxes and lists, and their text colour.
void setFieldColors(QWidget *widget, QColor field, QColor text);
void setTextColor(QWidget *widget, QColor text);

} // namespace pelko
