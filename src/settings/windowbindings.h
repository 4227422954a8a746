#pragma once

#include "settings/quotesettings.h"
#include "settings/schema.h"

#include <QList>
#include <span>
#include <variant>

namespace pelko {

class SettingsStore;

// What a "Window" key holds; it decides how the main window shows the value and how the text
// converts.
enum class WindowValue {
    Top,      // the window's top, in twips, as number text
    Left,     // the window's left, in twips, as number text
    Shown,    // "True" while the window is shown, "False" while it waits in the tray
    Choice,   // the text of a drop-down: one of its items, or nothing selected
    LineForm, // the name of a line form, selected in the drop-down of the line-form names
    Text,     // the text of a text box
    Flag,     // the state of a check box, as flag text
};

// The member of QuoteChoices that a key's value goes into.
using ChoiceField = std::variant<QString *, bool *, std::optional<LineStyle> *>;

// One setting of the "Window" section and what shows it. A numbered setting ("TagB_") is one row
// for all its keys, and its controls are numbered the same way ("chkB_0" to "chkB_2").
struct WindowBinding
{
    const Setting *setting;
    std::size_t count;   // how many numbered keys; 0 for a setting that is one key
    QStringView control; // the main window's control (the prefix of a numbered one); empty: the window
    WindowValue value;
    // Where the value goes in the quote choices; null for the window's own position and visibility.
    ChoiceField (*field)(QuoteChoices &choices, std::size_t index) = nullptr;
    // The stored text, for a key whose default is taken from another one; null: readStoredText().
    QString (*read)(const SettingsStore &store) = nullptr;
};

// Every "Window" setting, in the order start-up reads them and shut-down writes them. A row here
// is all it takes for the main window to restore, save and quote with a setting, and for
// pelko-quote to read it.
std::span<const WindowBinding> windowBindings();

// One key of a row: "TagB_1" of the "TagB_" row, shown by "chkB_1".
struct WindowKey
{
    const WindowBinding *binding;
    std::size_t index; // 0 for a setting that is one key
    QString key;
    QString control;

    // The stored text, or what a missing key stands for.
    QString readText(const SettingsStore &store) const;
    // The member of choices this key's value goes into; nullopt for the window's own state.
    std::optional<ChoiceField> field(QuoteChoices &choices) const;
};

// The rows' keys one by one, in the same order.
const QList<WindowKey> &windowKeys();

} // namespace pelko
