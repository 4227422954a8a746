#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace pelko {

// Message and input boxes of Qt, titled "Pelko".
class QtDialogs : public Dialogs
{
public:
    // The main window: boxes opened without a parent are centred on it while it is shown;
    // with the window hidden in the tray they stand on their own.
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    Answer messageBox(const QString &prompt, Buttons buttons, Icon icon, QWidget *parent) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     QWidget *parent) override;
    void beep() override;

private:
    QWidget *visibleParent(QWidget *parent) const;

    QPointer<QWidget> m_parent;
};

} // namespace pelko
