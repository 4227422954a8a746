/*
 * Takes a key combination from the settings store to the session's binder and turns the states the
 * binder reports into a notice. bindStored() and apply() set m_keys and ask for the binding; the
 * result comes back through stateChanged(), which clears or compares the stored record of reported
 * keys and may emit notice(). Without a binder, apply() calls stateChanged() itself.
 */
#include "app/quoteshortcut.h"

#include "settings/schema.h"
#include "settings/settingsstore.h"

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

bool cannotBeHad(GlobalShortcut::State state)
{
    return state == GlobalShortcut::State::Taken || state == GlobalShortcut::State::Unsupported;
}

} // namespace

// Any state but Taken gets the second text, so the caller sorts out the others first, as
// stateChanged() does.
QString shortcutNotice(const QKeySequence &keys, GlobalShortcut::State state)
{
    const QString name = keys.toString(QKeySequence::NativeText);
    const QString why =
        state == GlobalShortcut::State::Taken
            ? QuoteShortcut::tr(
                  "ショートカット「%1」は他のプログラムが使っているため、登録できませんでした。")
                  .arg(name)
            : QuoteShortcut::tr("このデスクトップではショートカット「%1」を登録できません。").arg(name);
    return why +
           QuoteShortcut::tr("\nデスクトップのキーボード設定で、コマンド「%1」にキーを割り当ててください。")
               .arg(quoteCommandLine());
}

QuoteShortcut::QuoteShortcut(SettingsStore &store, std::unique_ptr<GlobalShortcut> binder, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_binder(std::move(binder))
{
    if (m_binder) {
        connect(m_binder.get(), &GlobalShortcut::activated, this, &QuoteShortcut::activated);
        connect(m_binder.get(), &GlobalShortcut::stateChanged, this, &QuoteShortcut::stateChanged);
    }
}

QuoteShortcut::~QuoteShortcut() = default;

GlobalShortcut::State QuoteShortcut::state() const
{
    if (m_binder)
        return m_binder->state();
    return m_keys.isEmpty() ? GlobalShortcut::State::Released : GlobalShortcut::State::Unsupported;
}

GlobalShortcut::Availability QuoteShortcut::probe(const QKeySequence &keys)
{
    return m_binder ? m_binder->probe(keys) : GlobalShortcut::Availability::Unknown;
}

void QuoteShortcut::bindStored()
{
    apply(storedKeys(m_store));
}

void QuoteShortcut::apply(const QKeySequence &keys, bool told)
{
    // Set first, because markTold() and stateChanged() both work on m_keys.
    m_keys = keys;
    if (told)
        markTold(true);
    if (m_binder)
        m_binder->bind(keys); // its stateChanged() follows
    else
        stateChanged(state());
}

void QuoteShortcut::stateChanged(GlobalShortcut::State state)
{
    // Clearing the record lets a later failure of the same keys be told again.
    if (state == GlobalShortcut::State::Held || state == GlobalShortcut::State::Released) {
        markTold(false);
        return;
    }
    if (!cannotBeHad(state) || m_keys.isEmpty())
        return;
    if (readStoredText(m_store, Settings::QuoteShortcutReported) ==
        m_keys.toString(QKeySequence::PortableText))
        return;
    // Recorded before the signal, so that a state change arriving while a slot runs does not tell
    // twice.
    markTold(true);
    emit notice(shortcutNotice(m_keys, state));
}

void QuoteShortcut::markTold(bool told)
{
    const QString value = told ? m_keys.toString(QKeySequence::PortableText) : QString();
    // An unchanged record costs no write and no sync().
    if (readStoredText(m_store, Settings::QuoteShortcutReported) == value)
        return;
    writeStoredText(m_store, Settings::QuoteShortcutReported, value);
    m_store.sync();
}

} // namespace pelko
