#pragma once

#include "platform/globalshortcut.h"
#include "settingsdialog/shortcutbinding.h"

#include <QKeySequence>
#include <QObject>
#include <memory>

namespace pelko {

class SettingsStore;

// The key combination that quotes from anywhere: kept in the store (ShortcutBinding::
// storedKeys), bound through the session's GlobalShortcut, if it offers one. When the keys
// cannot be had, notice() tells so once for those keys, not at every start: "System"/
// "QuoteShortcutReported" remembers the keys it told about.
class QuoteShortcut : public QObject, public ShortcutBinding
{
    Q_OBJECT

public:
    // binder: nullptr where the session offers no way to bind keys.
    QuoteShortcut(SettingsStore &store, std::unique_ptr<GlobalShortcut> binder, QObject *parent = nullptr);
    ~QuoteShortcut() override;

    bool isOffered() const override { return m_binder != nullptr; }
    QKeySequence keys() const override { return m_keys; }
    // Unsupported for keys when the session offers no binder.
    GlobalShortcut::State state() const override;
    GlobalShortcut::Availability probe(const QKeySequence &keys) override;

    // Binds the keys in the store; at start-up.
    void bindStored();
    void apply(const QKeySequence &keys, bool told = false) override;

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

// The message box text for keys that cannot be had.
QString shortcutNotice(const QKeySequence &keys, GlobalShortcut::State state);

} // namespace pelko
