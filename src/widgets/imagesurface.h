#pragma once

#include "widgets/drawingsurface.h"

#include <QImage>
#include <QPoint>

class QColor;

namespace pelko {

class SurfaceWidget;

// The Qt drawing surface: it draws into a QImage that its widget shows. Every pixel of the
// surface is a square of k x k device pixels, k the screen's device-pixel ratio rounded to
// a whole number, so every one-pixel line is equally wide and captions are drawn at the
// screen's resolution. At a whole ratio a pixel is a logical pixel; at 125 % or 150 % it
// is a little smaller or larger, the surface has as many pixels as fit into the drawing
// area, and texts and twips are measured in its pixels. The widget's palette gives the
// system colours (15 button, 16 dark, 18 button text, 20 light, 21 shadow).
//
// Everything is drawn into the image whether persistent drawing is on or off; turning it
// off schedules a repaint of the widget, refresh() repaints at once.
class ImageSurface : public DrawingSurface
{
public:
    explicit ImageSurface(SurfaceWidget *view);

    // The background that clear() fills with; button face unless set.
    void setBackColor(ColorValue color) { m_backColor = color; }

    // Device pixels per logical pixel of the image.
    int deviceScale() const;
    // The widget's logical pixels in one pixel of the surface: 1 at a whole ratio.
    qreal logicalPixelsPerPixel() const;
    const QImage &image() const { return m_image; }
    // The logical pixel (x, y) as 0x00BBGGRR; 0 outside the drawing area.
    ColorValue pixel(int x, int y) const;
    QPoint currentPoint() const { return m_current; }
    ColorValue drawingColor() const { return m_drawColor; }

    void setBorderless() override;
    void setPixelUnits() override;
    double textWidth(const QString &text) const override;
    double textHeight(const QString &text) const override;
    void setPersistentDrawing(bool on) override;
    void clear() override;
    void setDrawingColor(ColorValue color) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void setPixel(int x, int y, ColorValue color) override;
    void drawRectOutline(int x1, int y1, int x2, int y2, ColorValue color) override;
    void drawText(int x, int y, const QString &text) override;
    void refresh() override;
    int width() const override;
    int height() const override;
    QRectF outerGeometry() const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    ColorValue systemColor(int index) const override;

private:
    // Resizes the image to the drawing area and the screen's scale, keeping its content.
    void prepareImage();
    QSize pixelSize() const;
    QRgb toRgb(ColorValue color) const;
    void plot(int x, int y, QRgb rgb);
    void fillRow(qint64 y, qint64 x1, qint64 x2, QRgb rgb);
    void fillColumn(qint64 x, qint64 y1, qint64 y2, QRgb rgb);

    SurfaceWidget *m_view;
    QImage m_image;
    QPoint m_current;
    ColorValue m_drawColor = 0;
    ColorValue m_backColor = systemColorReference(ButtonFace);
};

} // namespace pelko
