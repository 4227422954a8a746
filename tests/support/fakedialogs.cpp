#include "support/fakedialogs.h"

namespace pelko {

Dialogs::Answer FakeDialogs::messageBox(const QString &prompt, Buttons buttons, Icon icon, QWidget *parent)
{
    messages.append({prompt, buttons, icon, parent});
    return nextAnswers.isEmpty() ? Answer::Ok : nextAnswers.takeFirst();
}

QString FakeDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                              QWidget *parent)
{
    inputs.append({prompt, title, defaultText, parent});
    return nextInputs.isEmpty() ? defaultText : nextInputs.takeFirst();
}

} // namespace pelko
