#include "support/fakedialogs.h"

namespace pelko {

Dialogs::Answer FakeDialogs::messageBox(const QString &prompt, Buttons buttons, Icon icon)
{
    messages.append({prompt, buttons, icon});
    return nextAnswers.isEmpty() ? Answer::Ok : nextAnswers.takeFirst();
}

QString FakeDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    inputs.append({prompt, title, defaultText});
    return nextInputs.isEmpty() ? defaultText : nextInputs.takeFirst();
}

} // namespace pelko
