#pragma once

class QLabel;
class QWidget;

namespace pelko {

// Ties the label to the field it names: the label's buddy, and the field's accessible name
// the label's text without its closing colon ("引用符 ：" names "引用符").
void tieLabel(QLabel *label, QWidget *field);

} // namespace pelko
