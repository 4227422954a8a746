#pragma once

#include <QRect>

class QWidget;

namespace pelko {

// Converts the layout's twips (1/1440 inch) to pixels by the screen's logical DPI:
// 15 twips a pixel at 96 DPI.
class Twips
{
public:
    explicit Twips(qreal logicalDpi);
    // The scale of the screen the widget is on (the primary screen before it is shown).
    static Twips of(const QWidget *widget);

    int toPixels(qreal twips) const;
    float fromPixels(int pixels) const;
    QRect rect(int left, int top, int width, int height) const;

private:
    qreal m_dpi;
};

} // namespace pelko
