#pragma once

#include "platform/globalshortcut.h"

#include <QKeySequence>
#include <QObject>
#include <memory>

namespace pelko {

class SettingsStore;

// The key combination that quotes from anywhere: kept in the store as "System"/
// "QuoteShortcut" in QKeySequence's portable text (no default: nothing is bound), bound
// through the session's GlobalShortcut, if it offers one. When the keys cannot be had, notice()
// tells so once for those keys, not at every start: "System"/"QuoteShortcutReported" remembers
// the keys it told about.
class QuoteShortcut : public QObject
{
    Q_OBJECT

public:
    // binder: nullptr where the session offers no way to bind keys.
    QuoteShortcut(SettingsStore &store, std::unique_ptr<GlobalShortcut> binder, QObject *parent = nullptr);
    ~QuoteShortcut() override;

    static QKeySequence storedKeys(const SettingsStore &store);
    static void storeKeys(SettingsStore &store, const QKeySequence &keys);

    bool isOffered() const { return m_binder != nullptr; }
    QKeySequence keys() const { return m_keys; }
    // Unsupported for keys when the session offers no binder.
    GlobalShortcut::State state() const;
    GlobalShortcut::Availability probe(const QKeySequence &keys);

    // Binds the keys in the store; at start-up.
    void bindStored();
    // Binds keys in place of the previous ones (empty: releases them). told: the user has
    // just been shown that these keys cannot be had, so no notice follows for them.
    void apply(const QKeySequence &keys, bool told = false);

signals:
    void activated();
    // The keys cannot be had: the text for a message box.
    void notice(const QString &text);

private:
    void stateChanged(GlobalShortcut::State state);
    void markTold(bool told);

    SettingsStore &m_store;
    std::unique_ptr<GlobalShortcut> m_binder;
    QKeySequence m_keys;
};

// The command to bind in the desktop's own keyboard settings.
QString quoteCommandLine();
// One line for the settings dialog on keys that cannot be had (Taken, Unsupported), else empty.
QString shortcutProblemLine(GlobalShortcut::State state);
// The message box text for keys that cannot be had.
QString shortcutNotice(const QKeySequence &keys, GlobalShortcut::State state);

} // namespace pelko
