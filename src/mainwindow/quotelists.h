#pragma once

#include <QStringList>

class QComboBox;

namespace pelko {

// The main window's quote-mark and rule-line drop-downs hold the none entry first, then the
// user's items.

// The items after the first one, the none entry: what the settings dialog edits.
QStringList itemsAfterNoneEntry(const QComboBox *list);

// Refills both drop-downs with the lists the settings dialog saved: the first quote mark
// selected (the none entry when none is left), the none entry among the rule lines.
void fillSavedLists(QComboBox *cmbMAIN, QComboBox *cmbLINE, const QStringList &marks,
                    const QStringList &lines);

} // namespace pelko
