/*
 * Replaces Qt's accessible interface for drop-downs passed to nameComboBox(): that call marks the
 * widget with a dynamic property, the factory looks for the mark, and other objects are left to
 * Qt.
 */
#include "widgets/comboboxaccessible.h"

#include <QComboBox>

namespace pelko {

namespace {

const char *const NamedProperty = "pelkoNamedComboBox";

QAccessibleInterface *namedComboBoxFactory(const QString &, QObject *object)
{
    auto *list = qobject_cast<QComboBox *>(object);
    if (list && list->property(NamedProperty).toBool())
        return new ComboBoxAccessible(list);
    return nullptr;
}

} // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox *list)
    : QAccessibleWidget(list, QAccessible::ComboBox)
{}

QComboBox *ComboBoxAccessible::list() const
{
    return static_cast<QComboBox *>(widget());
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return list()->accessibleName();
    case QAccessible::Value:
        return list()->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}

QStringList ComboBoxAccessible::actionNames() const
{
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString &actionName)
{
    // Press is accepted as well, so either action opens the list.
    if (actionName == showMenuAction() || actionName == pressAction())
        list()->showPopup();
    else
        QAccessibleWidget::doAction(actionName);
}

void nameComboBox(QComboBox *list, const QString &name)
{
    // The factory is installed once per process. It and the property must be in place before
    // setAccessibleName(), since that call can make Qt build the interface, which is then cached
    // for the widget.
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
    list->setProperty(NamedProperty, true);
    list->setAccessibleName(name);
}

} // namespace pelko
