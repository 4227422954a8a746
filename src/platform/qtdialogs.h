#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace pelko {

// Message and input boxes of Qt, titled "Pelko".
class QtDialogs : public Dialogs
{
public:
    // The boxes are centred on parent while it is shown; with the window hidden in the
    // tray they stand on their own.
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    Answer messageBox(const QString &prompt, Buttons buttons, Icon icon) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    void beep() override;

private:
    QWidget *visibleParent() const;

    QPointer<QWidget> m_parent;
};

} // namespace pelko
