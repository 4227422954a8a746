#pragma once

#include <QString>

class QWidget;

namespace pelko {

// Modal message box, input box and beep. Every box is titled "Pelko" unless a title is given.
// A box stands over the window that opens it, its parent, and is modal to it; a box without
// a parent (a command run from the tray) stands over the main window while that is shown,
// else on its own.
class Dialogs
{
public:
    enum class Buttons { Ok, OkCancel };
    enum class Icon { Warning, Information };
    enum class Answer { Ok, Cancel };

    virtual ~Dialogs() = default;

    // Shows prompt modally and returns the button that closed the box; closing the box
    // by other means answers Cancel when there is a Cancel button, else Ok.
    virtual Answer messageBox(const QString &prompt, Buttons buttons, Icon icon, QWidget *parent) = 0;
    // Returns the text typed, or the empty text when the user cancels.
    virtual QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                             QWidget *parent) = 0;
    virtual void beep() = 0;
};

} // namespace pelko
