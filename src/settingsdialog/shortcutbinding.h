#pragma once

#include "platform/globalshortcut.h"

#include <QKeySequence>
#include <QString>

namespace pelko {

class SettingsStore;

// The key combination that quotes from anywhere, as the settings dialog works with it: the
// dialog shows the stored keys, asks whether new ones could be had, and binds them on OK.
// The program implements it (QuoteShortcut) on the session's GlobalShortcut.
class ShortcutBinding
{
public:
    virtual ~ShortcutBinding() = default;

    // Kept in the store as "System"/"QuoteShortcut" in QKeySequence's portable text; no
    // default: nothing is bound.
    static QKeySequence storedKeys(const SettingsStore &store);
    static void storeKeys(SettingsStore &store, const QKeySequence &keys);

    // False where the session offers no way to bind keys.
    virtual bool isOffered() const = 0;
    virtual QKeySequence keys() const = 0;
    virtual GlobalShortcut::State state() const = 0;
    virtual GlobalShortcut::Availability probe(const QKeySequence &keys) = 0;
    // Binds keys in place of the previous ones (empty: releases them). told: the user has
    // just been shown that these keys cannot be had, so no notice follows for them.
    virtual void apply(const QKeySequence &keys, bool told = false) = 0;
};

// The command to bind in the desktop's own keyboard settings.
QString quoteCommandLine();
// One line for the settings dialog on keys that cannot be had (Taken, Unsupported), else empty.
QString shortcutProblemLine(GlobalShortcut::State state);

} // namespace pelko
