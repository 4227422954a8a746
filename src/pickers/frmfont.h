#pragma once

#include <QDialog>
#include <QPointer>
#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelko {

class FontFamilies;

// The font list for a face box of the main window. Built anew for every opening; "OK"
// writes the selected name (or nothing selected: the empty text) into the box, "キャンセル"
// and the close box leave it as it was.
class frmFont : public QDialog
{
    Q_OBJECT

public:
    // Fills the list from fonts and selects the row equal to the target box's text. owner
    // gives the dialog its icon and its scale; target may be null (nothing is written then).
    frmFont(QWidget &owner, QLineEdit *target, FontFamilies &fonts);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillList(FontFamilies &fonts);
    void cmdOK_Click(int index);

    QPointer<QLineEdit> m_target;
    QListWidget *m_lstFont = nullptr;
    std::array<QPushButton *, 2> m_cmdOK{};
};

} // namespace pelko
