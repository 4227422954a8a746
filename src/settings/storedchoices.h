#pragma once

#include "settings/quotesettings.h"

#include <QList>

namespace pelko {

class SettingsStore;
struct Setting;

// A stored text that does not convert to what its setting holds.
struct UnreadableSetting
{
    const Setting *setting;
    QString key;  // as the store spells it: "TagB_1"
    QString text; // what the store holds there
};

struct StoredChoices
{
    QuoteChoices choices;
    // In the order the keys are read; each of them holds its setting's default in choices.
    QList<UnreadableSetting> unreadable;
};

// The main window's quote choices as the store keeps them. A drop-down's text that is no item
// is a choice too (of nothing), and a line-form name that is none leaves the line form unset.
StoredChoices readQuoteChoices(const SettingsStore &store);

// One line for the user: "Window/TagB_1: "x" is not a flag; using the default".
QString unreadableSettingMessage(const UnreadableSetting &unreadable);

} // namespace pelko
