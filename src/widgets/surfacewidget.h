#pragma once

#include "widgets/imagesurface.h"

#include <QWidget>

namespace pelko {

// A picture box: a widget that shows the image of its drawing surface and reports its
// focus, key presses and mouse presses to its owner in the window system's terms.
// Keys carry virtual-key codes (37 left arrow, 39 right arrow, ...), buttons and shift
// states bit masks (button 1 left, 2 right, 4 middle; shift 1, control 2, alt 4). Mouse
// positions are in the surface's pixels. It takes the focus by Tab and by a click.
class SurfaceWidget : public QWidget
{
    Q_OBJECT

public:
    // FixedSingle: a sunken two-pixel border around the drawing area.
    enum class BorderStyle { None, FixedSingle };

    explicit SurfaceWidget(QWidget *parent = nullptr);

    ImageSurface &surface() { return m_surface; }
    const ImageSurface &surface() const { return m_surface; }

    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);
    // The part of the widget that shows the image.
    QRect drawingArea() const { return contentsRect(); }

signals:
    void gotFocus();
    void lostFocus();
    void keyDown(qint16 KeyCode, qint16 Shift);
    void mouseDown(qint16 Button, qint16 Shift, float x, float y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ImageSurface m_surface;
    BorderStyle m_borderStyle = BorderStyle::FixedSingle;
};

} // namespace pelko
