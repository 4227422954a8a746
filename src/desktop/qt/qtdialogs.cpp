#include "desktop/qt/qtdialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace pelko {

Dialogs::Answer QtDialogs::messageBox(const QString &prompt, Buttons buttons, Icon icon, QWidget *parent)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Pelko"), prompt, QMessageBox::NoButton, visibleParent(parent));
    box.addButton(QMessageBox::Ok);
    if (buttons == Buttons::OkCancel) {
        box.addButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                            QWidget *parent)
{
    QInputDialog dialog(visibleParent(parent));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void QtDialogs::beep()
{
    QApplication::beep();
}

QWidget *QtDialogs::visibleParent(QWidget *parent) const
{
    // A hidden parent would place the box where the hidden window is, or nowhere.
    for (QWidget *candidate : {parent, m_parent.data()}) {
        if (candidate && candidate->isVisible())
            return candidate->window();
    }
    return nullptr;
}

} // namespace pelko
