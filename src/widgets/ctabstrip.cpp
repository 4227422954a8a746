#include "widgets/ctabstrip.h"

#include "widgets/drawingsurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelko {

namespace {

constexpr ColorValue FaceColor = systemColorReference(DrawingSurface::ButtonFace);
constexpr ColorValue ShadowColor = systemColorReference(DrawingSurface::ButtonShadow);
constexpr ColorValue TextColor = systemColorReference(DrawingSurface::ButtonText);
constexpr ColorValue HighlightColor = systemColorReference(DrawingSurface::ButtonHighlight);
constexpr ColorValue DarkShadowColor = systemColorReference(DrawingSurface::DarkShadow);

constexpr int KeyLeft = 37;
constexpr int KeyRight = 39;
constexpr int LeftButton = 1;

// Nearest integer, halves to even, held to the 16-bit range the layout is kept in.
qint16 toInt16(double value)
{
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);
    if (std::abs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    return qint16(std::clamp(rounded, double(std::numeric_limits<qint16>::min()),
                             double(std::numeric_limits<qint16>::max())));
}

} // namespace

void cTabStrip::setPicture(DrawingSurface *ctlNewPicture)
{
    m_Picture = ctlNewPicture;
    if (m_Picture) {
        m_Picture->setBorderless();
        m_Picture->setPixelUnits();
    }
}

void cTabStrip::Add(const QString &strCaption)
{
    Q_ASSERT_X(m_Picture, "cTabStrip::Add", "the surface is set before the first tab");
    if (!m_Picture)
        return;
    const qint16 n = m_Count;
    TabItem tab;
    tab.Caption = strCaption;
    if (n == 0) {
        tab.Left = 2;
    } else {
        const TabItem &previous = m_Tabs.at(n - 1);
        tab.Left = toInt16(double(previous.Width) + previous.Left + 1);
    }
    tab.Top = 2;
    tab.Width = toInt16(m_Picture->textWidth(strCaption) + 16);
    tab.Height = toInt16(m_Picture->textHeight(strCaption) + 10 - 5);
    tab.Selected = m_Selected == n;
    m_Tabs.append(tab);
    m_Count = qint16(n + 1);
    DrawTabs();
}

void cTabStrip::GotFocus()
{
    if (m_Count > 0)
        DrawFocus(m_Selected, true);
}

void cTabStrip::LostFocus()
{
    if (m_Count > 0)
        DrawFocus(m_Selected, false);
}

void cTabStrip::KeyDown(qint16 KeyCode, qint16 /*Shift*/)
{
    if (m_Count == 0)
        return;
    if (KeyCode == KeyLeft && m_Selected > 0)
        select(qint16(m_Selected - 1));
    else if (KeyCode == KeyRight && m_Selected < m_Count - 1)
        select(qint16(m_Selected + 1));
}

void cTabStrip::MouseDown(qint16 Button, qint16 /*Shift*/, float x, float y)
{
    if (Button != LeftButton || m_Count == 0)
        return;
    for (qint16 i = 0; i < m_Count; ++i) {
        const TabItem &tab = m_Tabs.at(i);
        const int right = tab.Left + tab.Width, bottom = tab.Top + tab.Height;
        if (x >= tab.Left && x <= right && y >= tab.Top && y <= bottom) {
            if (i == m_Selected)
                return;
            m_Selected = i;
            break;
        }
    }
    // A press beside the tabs keeps the selection but still shows the focus rectangle.
    DrawTabs();
    DrawFocus(m_Selected, true);
}

qint16 cTabStrip::ClientLeft() const
{
    if (!m_Picture)
        return 0;
    return toInt16(m_Picture->outerGeometry().left() + m_Picture->twipsPerPixelX());
}

qint16 cTabStrip::ClientTop() const
{
    if (!m_Picture)
        return 0;
    const double lineHeight = m_Picture->textHeight(QStringLiteral("|"));
    return toInt16((lineHeight + 10 - 1) * m_Picture->twipsPerPixelY() + m_Picture->outerGeometry().top());
}

qint16 cTabStrip::ClientWidth() const
{
    if (!m_Picture)
        return 0;
    return toInt16((m_Picture->width() - 3) * m_Picture->twipsPerPixelX());
}

qint16 cTabStrip::ClientHeight() const
{
    if (!m_Picture)
        return 0;
    const double lineHeight = m_Picture->textHeight(QStringLiteral("|"));
    return toInt16(m_Picture->outerGeometry().height() - (lineHeight + 10 + 1) * m_Picture->twipsPerPixelY());
}

void cTabStrip::setSelectedIndex(qint16 intNewSelectedIndex)
{
    if (intNewSelectedIndex == m_Selected || intNewSelectedIndex < 0 || intNewSelectedIndex >= m_Count)
        return;
    select(intNewSelectedIndex);
}

void cTabStrip::select(qint16 index)
{
    m_Selected = index;
    DrawTabs();
    DrawFocus(m_Selected, true);
}

void cTabStrip::DrawFocus(qint16 index, bool focused)
{
    if (!m_Picture || index < 0 || index >= m_Count)
        return;
    DrawingSurface &pic = *m_Picture;
    const TabItem &tab = m_Tabs.at(index);
    const int L = tab.Left, T = tab.Top, R = L + tab.Width, B = T + tab.Height;

    pic.setPersistentDrawing(true);
    if (focused) {
        const ColorValue dot = pic.systemColor(DrawingSurface::ButtonText);
        for (int x = L + 2; x <= R - 2; x += 2) {
            pic.setPixel(x, T, dot);
            pic.setPixel(x, B - 2, dot);
        }
        for (int y = T; y <= B - 2; y += 2) {
            pic.setPixel(L + 1, y, dot);
            pic.setPixel(R - 1, y, dot);
        }
    } else {
        // The dots lie on this outline only, so the caption inside stays intact.
        pic.drawRectOutline(L + 1, T, R - 1, B - 2, FaceColor);
    }
    pic.setPersistentDrawing(false);
    pic.refresh();
}

void cTabStrip::DrawTabs()
{
    if (!m_Picture || m_Count == 0)
        return;
    DrawingSurface &pic = *m_Picture;
    const int s = m_Selected;

    pic.setPersistentDrawing(true);
    pic.clear();

    const int count = m_Count;
    for (int i = 0; i < count; ++i) {
        const TabItem &tab = m_Tabs.at(i);
        const int L = tab.Left, T = tab.Top, R = L + tab.Width, B = T + tab.Height;
        int captionTop = T + 3;
        if (i == s) {
            // Raised two pixels on every side and open at the bottom, into the page.
            pic.setDrawingColor(HighlightColor);
            pic.moveTo(L - 2, B + 1);
            pic.lineTo(L - 2, T);
            pic.lineTo(L, T - 2);
            pic.lineTo(R + 1, T - 2);
            pic.setDrawingColor(DarkShadowColor);
            pic.moveTo(R + 2, B + 1);
            pic.lineTo(R + 2, T);
            pic.lineTo(R, T - 2);
            pic.setDrawingColor(ShadowColor);
            pic.moveTo(R + 1, B + 1);
            pic.lineTo(R + 1, T - 1);
            captionTop = T + 1;
        } else if (i == s + 1) {
            // The selected tab covers the left edge.
            pic.setDrawingColor(HighlightColor);
            pic.moveTo(L + 2, B + 1);
            pic.lineTo(R + 2, B + 1);
            pic.moveTo(L + 2, T);
            pic.lineTo(R - 1, T);
            pic.setDrawingColor(DarkShadowColor);
            pic.moveTo(R, B);
            pic.lineTo(R, T + 2);
            pic.lineTo(R - 2, T);
            pic.setDrawingColor(ShadowColor);
            pic.moveTo(R - 1, B);
            pic.lineTo(R - 1, T + 1);
        } else if (i + 1 == s) {
            // The selected tab covers the right edge.
            pic.setDrawingColor(HighlightColor);
            pic.moveTo(L - 2, B + 1);
            pic.lineTo(R, B + 1);
            pic.moveTo(L, B);
            pic.lineTo(L, T + 2);
            pic.lineTo(L + 2, T);
            pic.lineTo(R - 1, T);
        } else {
            pic.setDrawingColor(HighlightColor);
            pic.moveTo(L - 2, B + 1);
            pic.lineTo(R + 2, B + 1);
            pic.moveTo(L, B);
            pic.lineTo(L, T + 2);
            pic.lineTo(L + 2, T);
            pic.lineTo(R - 1, T);
            pic.setDrawingColor(DarkShadowColor);
            pic.moveTo(R, B);
            pic.lineTo(R, T + 2);
            pic.lineTo(R - 2, T);
            pic.setDrawingColor(ShadowColor);
            pic.moveTo(R - 1, B);
            pic.lineTo(R - 1, T + 1);
        }
        pic.setDrawingColor(TextColor);
        pic.drawText(L + 8, captionTop, tab.Caption);
    }

    // The page frame: a lit base line and left edge, a two-pixel shadow right and below.
    const TabItem &last = m_Tabs.at(count - 1), &selected = m_Tabs.at(s);
    const int lastRight = last.Left + last.Width, lastBottom = last.Top + last.Height;
    const int selectedBottom = selected.Top + selected.Height;
    const int SW = pic.width(), SH = pic.height();
    pic.setDrawingColor(HighlightColor);
    pic.moveTo(lastRight, lastBottom + 1);
    pic.lineTo(SW, lastBottom + 1);
    pic.moveTo(0, selectedBottom + 1);
    pic.lineTo(0, SH);
    pic.setDrawingColor(DarkShadowColor);
    pic.moveTo(0, SH - 1);
    pic.lineTo(SW, SH - 1);
    pic.moveTo(SW - 1, selectedBottom + 1);
    pic.lineTo(SW - 1, SH - 1);
    pic.setDrawingColor(ShadowColor);
    pic.moveTo(1, SH - 2);
    pic.lineTo(SW - 1, SH - 2);
    pic.moveTo(SW - 2, SH - 2);
    pic.lineTo(SW - 2, selectedBottom + 1);

    pic.setPersistentDrawing(false);
}

} // namespace pelko
