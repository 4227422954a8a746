#include "settingsdialog/shortcutbinding.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"

namespace pelko {

using namespace Qt::StringLiterals;

QKeySequence ShortcutBinding::storedKeys(const SettingsStore &store)
{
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
        return u"他のプログラムが使っています。"_s;
    case GlobalShortcut::State::Unsupported:
        return u"このデスクトップでは使えません。"_s;
    default:
        return QString();
    }
}

} // namespace pelko
