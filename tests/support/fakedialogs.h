#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QStringList>

namespace pelko {

// Dialogs for tests: records every box and answers as scripted.
class FakeDialogs : public Dialogs
{
public:
    struct Message
    {
        QString prompt;
        Buttons buttons;
        Icon icon;
        QWidget *parent = nullptr;
    };
    struct Input
    {
        QString prompt, title, defaultText;
        QWidget *parent = nullptr;
    };

    Answer messageBox(const QString &prompt, Buttons buttons, Icon icon, QWidget *parent) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     QWidget *parent) override;
    void beep() override { ++beeps; }

    // Answers given in turn; once used up, message boxes answer Ok and input boxes
    // answer their default text.
    QList<Answer> nextAnswers;
    QStringList nextInputs;

    QList<Message> messages;
    QList<Input> inputs;
    int beeps = 0;
};

} // namespace pelko
