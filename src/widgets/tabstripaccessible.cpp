#include "widgets/tabstripaccessible.h"

#include "widgets/ctabstrip.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace pelko {

namespace {

QHash<const QObject *, const cTabStrip *> &exposedStrips()
{
    static QHash<const QObject *, const cTabStrip *> strips;
    return strips;
}

QAccessibleInterface *tabStripFactory(const QString &, QObject *object)
{
    const cTabStrip *strip = exposedStrips().value(object);
    if (!strip)
        return nullptr;
    return new TabStripAccessible(static_cast<QWidget *>(object), *strip);
}

// One tab of the list: no object of its own, its place and state read from the strip.
class PageTabAccessible : public QAccessibleInterface
{
public:
    PageTabAccessible(const TabStripAccessible *list, int index)
        : m_list(list)
        , m_surface(static_cast<QWidget *>(list->object()))
        , m_index(index)
    {}

    bool isValid() const override { return m_surface && m_index < m_list->strip().Count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list->window(); }
    QAccessibleInterface *parent() const override { return const_cast<TabStripAccessible *>(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && isValid())
            return m_list->strip().tab(qint16(m_index)).Caption;
        return QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const cTabStrip::TabItem &tab = m_list->strip().tab(qint16(m_index));
        return QRect(m_surface->mapToGlobal(QPoint(tab.Left, tab.Top)), QSize(tab.Width + 1, tab.Height + 1));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        if (!m_surface->isVisible())
            state.invisible = true;
        const bool selected = m_list->strip().SelectedIndex() == m_index;
        state.selected = selected;
        state.focused = selected && m_surface->hasFocus();
        return state;
    }

private:
    const TabStripAccessible *m_list;
    QPointer<QWidget> m_surface;
    int m_index;
};

} // namespace

TabStripAccessible::TabStripAccessible(QWidget *surface, const cTabStrip &strip)
    : QAccessibleWidget(surface, QAccessible::PageTabList)
    , m_strip(strip)
{}

TabStripAccessible::~TabStripAccessible()
{
    for (QAccessibleInterface *tab : std::as_const(m_tabs))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(tab));
}

int TabStripAccessible::childCount() const
{
    return m_strip.Count();
}

QAccessibleInterface *TabStripAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    while (m_tabs.size() <= index) {
        auto *tab = new PageTabAccessible(this, int(m_tabs.size()));
        QAccessible::registerAccessibleInterface(tab);
        m_tabs.append(tab);
    }
    return m_tabs.at(index);
}

int TabStripAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return int(m_tabs.indexOf(const_cast<QAccessibleInterface *>(child)));
}

QAccessibleInterface *TabStripAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        if (child(i)->rect().contains(x, y))
            return child(i);
    }
    return nullptr;
}

QAccessibleInterface *TabStripAccessible::focusChild() const
{
    if (!widget()->hasFocus() || childCount() == 0)
        return nullptr;
    return child(m_strip.SelectedIndex());
}

QString TabStripAccessible::text(QAccessible::Text t) const
{
    // The list as a whole is named by what the widget says of itself; its tabs by their captions.
    return QAccessibleWidget::text(t);
}

void exposeTabStrip(QWidget *surface, const cTabStrip &strip)
{
    static const bool installed = [] {
        QAccessible::installFactory(tabStripFactory);
        return true;
    }();
    Q_UNUSED(installed);
    exposedStrips().insert(surface, &strip);
    QObject::connect(surface, &QObject::destroyed, [surface] { exposedStrips().remove(surface); });
}

void tabStripSelectionChanged(QWidget *surface)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(surface);
    if (!list)
        return;
    QAccessible::State changed;
    changed.selected = true;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleStateChangeEvent event(list->child(i), changed);
        QAccessible::updateAccessibility(&event);
    }
    if (QAccessibleInterface *focused = list->focusChild()) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace pelko
