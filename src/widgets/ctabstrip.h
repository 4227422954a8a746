#pragma once

#include <QList>
#include <QString>

namespace pelko {

class DrawingSurface;

// A row of tabs drawn on a plain drawing surface: three-dimensional edges, a raised
// selected tab over a framed page area and a dotted focus rectangle in the selected tab.
// The host forwards the surface's focus, key and mouse events to the methods of the same
// names and then reads SelectedIndex() to show the matching page, which it lays over the
// page area (ClientLeft() ... ClientHeight()).
class cTabStrip
{
public:
    // One tab, in surface pixels; its right edge is Left + Width, its bottom Top + Height.
    struct TabItem
    {
        QString Caption;
        qint16 Left = 0;
        qint16 Top = 0;
        qint16 Width = 0;
        qint16 Height = 0;
        // Whether the tab was the selected one when it was added; not kept up to date.
        bool Selected = false;
    };

    // The surface loses its border and measures in pixels; nothing is drawn yet. Set it
    // before the first Add; the strip keeps it for its whole life.
    void setPicture(DrawingSurface *ctlNewPicture);

    // Appends a tab to the right of the others and redraws the strip.
    void Add(const QString &strCaption);
    qint16 Count() const { return m_Count; }

    void GotFocus();
    void LostFocus();
    // The left and right arrow keys (codes 37 and 39) move the selection by one tab,
    // without wrapping around; Shift is not looked at.
    void KeyDown(qint16 KeyCode, qint16 Shift);
    // A press of the left button (1) on a tab selects it; x and y are surface pixels.
    void MouseDown(qint16 Button, qint16 Shift, float x, float y);

    // The page area inside the frame, in the units of the surface's container (twips).
    qint16 ClientLeft() const;
    qint16 ClientTop() const;
    qint16 ClientWidth() const;
    qint16 ClientHeight() const;

    qint16 SelectedIndex() const { return m_Selected; }
    // Selects a tab and shows its focus rectangle; the current index and indexes outside
    // 0 to Count() - 1 are ignored.
    void setSelectedIndex(qint16 intNewSelectedIndex);

    // The layout of tab index, 0 <= index < Count().
    const TabItem &tab(qint16 index) const { return m_Tabs.at(index); }

private:
    void DrawFocus(qint16 index, bool focused);
    void DrawTabs();
    void select(qint16 index);

    QList<TabItem> m_Tabs;
    DrawingSurface *m_Picture = nullptr;
    qint16 m_Count = 0;
    qint16 m_Selected = 0;
};

} // namespace pelko
