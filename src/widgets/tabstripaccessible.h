#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace pelko {

class cTabStrip;

// The page tab list a screen reader sees for the widget a tab strip draws on: one page tab
// per tab, named by its caption, the selected one marked selected (and focused while the
// widget has the focus).
class TabStripAccessible : public QAccessibleWidget
{
public:
    TabStripAccessible(QWidget *surface, const cTabStrip &strip);
    ~TabStripAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QString text(QAccessible::Text t) const override;

    const cTabStrip &strip() const { return m_strip; }

private:
    const cTabStrip &m_strip;
    mutable QList<QAccessibleInterface *> m_tabs;
};

// Shows the surface to screen readers as the strip's page tab list; the strip outlives it.
void exposeTabStrip(QWidget *surface, const cTabStrip &strip);
// Tells screen readers that another tab of the strip drawn on the surface is selected.
void tabStripSelectionChanged(QWidget *surface);

} // namespace pelko
