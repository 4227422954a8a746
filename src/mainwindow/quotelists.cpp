#include "mainwindow/quotelists.h"

#include "quoting/lineconversion.h"

#include <QComboBox>

namespace pelko {

namespace {

void refill(QComboBox *list, const QStringList &items)
{
    list->clear();
    list->addItem(noneEntry());
    list->addItems(items);
}

} // namespace

QStringList itemsAfterNoneEntry(const QComboBox *list)
{
    QStringList items;
    for (int i = 1; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

void fillSavedLists(QComboBox *cmbMAIN, QComboBox *cmbLINE, const QStringList &marks,
                    const QStringList &lines)
{
    refill(cmbMAIN, marks);
    // The first item equal to the first quote mark, which is the none entry itself for a mark
    // that reads like it.
    const int firstMark =
        marks.isEmpty() ? 0 : cmbMAIN->findText(marks.first(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    cmbMAIN->setCurrentIndex(firstMark);

    refill(cmbLINE, lines);
    cmbLINE->setCurrentIndex(0);
}

} // namespace pelko
