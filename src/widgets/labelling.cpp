#include "widgets/labelling.h"

#include "widgets/comboboxaccessible.h"

#include <QComboBox>
#include <QLabel>

namespace pelko {

void tieLabel(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    QString name = label->text();
    while (!name.isEmpty() && (name.back() == u'：' || name.back() == u':' || name.back().isSpace()))
        name.chop(1);
    if (auto *list = qobject_cast<QComboBox *>(field))
        nameComboBox(list, name);
    else
        field->setAccessibleName(name);
}

} // namespace pelko
