#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace pelko {

// What a screen reader is told of a drop-down list named with nameComboBox(): its name says
// what it is for and its value is the item shown. Qt's own interface on Linux names a
// drop-down after the item it shows, which says nothing of what the list chooses.
class ComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit ComboBoxAccessible(QComboBox *list);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *list() const;
};

// Gives the drop-down its accessible name and the interface above.
void nameComboBox(QComboBox *list, const QString &name);

} // namespace pelko
