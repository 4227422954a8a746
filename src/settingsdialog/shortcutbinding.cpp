/*
 * Turns the quote shortcut into stored text and back, and supplies the settings dialog's texts
 * about it: the command to bind elsewhere and the line for a problem state.
 */
#include "settingsdialog/shortcutbinding.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>

namespace pelko {

using namespace Qt::StringLiterals;

QKeySequence ShortcutBinding::storedKeys(const SettingsStore &store)
{
    // Reading and writing must both use PortableText; native text can be translated or use
    // platform symbols, and would not parse back reliably.
    return QKeySequence::fromString(readStoredText(store, Settings::QuoteShortcut),
                                    QKeySequence::PortableText);
}

void ShortcutBinding::storeKeys(SettingsStore &store, const QKeySequence &keys)
{
    writeStoredText(store, Settings::QuoteShortcut, keys.toString(QKeySequence::PortableText));
}

QString quoteCommandLine()
{
    return u"pelko --quote"_s;
}

QString shortcutProblemLine(GlobalShortcut::State state)
{
    switch (state) {
    case GlobalShortcut::State::Taken:
        return QCoreApplication::translate("ShortcutBinding", "他のプログラムが使っています。");
    case GlobalShortcut::State::Unsupported:
        return QCoreApplication::translate("ShortcutBinding", "このデスクトップでは使えません。");
    default:
        return QString();
    }
}

} // namespace pelko
