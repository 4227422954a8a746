#pragma once

#include "colors/colorconversion.h"

#include <QRectF>
#include <QString>

namespace pelko {

// A system colour index with the top bit set: a colour argument that follows the user's
// colour scheme instead of naming an RGB value (0x80000014 for index 20).
constexpr ColorValue SystemColorFlag = 0x80000000u;
constexpr ColorValue systemColorReference(int index)
{
    return SystemColorFlag | ColorValue(index);
}
constexpr bool isSystemColorReference(ColorValue color)
{
    return (color & SystemColorFlag) != 0;
}

// A pixel surface that self-drawn controls paint on with a few primitives, in pixels with
// the origin at the top-left of the drawing area. Colour arguments are 0x00BBGGRR values
// or system-colour references.
class DrawingSurface
{
public:
    // The system colours the drawing uses.
    enum SystemColor {
        ButtonFace = 15,
        ButtonShadow = 16,
        ButtonText = 18,
        ButtonHighlight = 20,
        DarkShadow = 21,
    };

    virtual ~DrawingSurface() = default;

    virtual void setBorderless() = 0;
    // Drawing coordinates and the size of the drawing area in pixels.
    virtual void setPixelUnits() = 0;

    // The extent of a text in the surface's font, in pixels; one line of text is one line
    // height high.
    virtual double textWidth(const QString &text) const = 0;
    virtual double textHeight(const QString &text) const = 0;

    // While on, drawing goes into the persistent image that the surface shows whenever it
    // repaints; turning it off keeps that image as the surface's content.
    virtual void setPersistentDrawing(bool on) = 0;
    // Fills the image with the surface's background colour.
    virtual void clear() = 0;
    // The colour of lines and texts.
    virtual void setDrawingColor(ColorValue color) = 0;

    // A one-pixel line from the current point up to, but not including, (x, y), which
    // becomes the current point: a run of lineTo calls draws every vertex but the last,
    // and a line to the current point draws nothing. Pixels outside the drawing area are
    // clipped.
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    virtual void setPixel(int x, int y, ColorValue color) = 0;
    // The outline of the rectangle between two corners, both corners included; the
    // current point stays where it is.
    virtual void drawRectOutline(int x1, int y1, int x2, int y2, ColorValue color) = 0;
    // A text with its top-left at (x, y) in the drawing colour; the background between
    // the glyphs is left as it was, and the current point stays where it is.
    virtual void drawText(int x, int y, const QString &text) = 0;
    // Puts the image on the screen now.
    virtual void refresh() = 0;

    // The drawing area in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Left, top, outer width and outer height in the units of the surface's container
    // (twips).
    virtual QRectF outerGeometry() const = 0;
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    // The current RGB value of a system colour; 0 (black) for an index without one.
    virtual ColorValue systemColor(int index) const = 0;
};

} // namespace pelko
