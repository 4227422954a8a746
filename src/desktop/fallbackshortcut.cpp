#include "desktop/fallbackshortcut.h"

#include <QScopedValueRollback>

namespace pelko {

FallbackShortcut::FallbackShortcut(std::vector<std::unique_ptr<GlobalShortcut>> candidates, QObject *parent)
    : GlobalShortcut(parent)
    , m_candidates(std::move(candidates))
{
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        GlobalShortcut *candidate = m_candidates[i].get();
        connect(candidate, &GlobalShortcut::activated, this, [this, i] {
            if (i == m_current)
                emit activated();
        });
        connect(candidate, &GlobalShortcut::stateChanged, this,
                [this, i](State state) { candidateChanged(i, state); });
    }
}

FallbackShortcut::~FallbackShortcut() = default;

GlobalShortcut::State FallbackShortcut::bind(const QKeySequence &keys)
{
    if (m_current < m_candidates.size() && m_candidates[m_current]->state() != State::Released) {
        const QScopedValueRollback binding(m_binding, true);
        m_candidates[m_current]->bind(QKeySequence());
    }
    m_keys = keys;
    tryFrom(0);
    return m_state;
}

void FallbackShortcut::tryFrom(std::size_t index)
{
    for (m_current = index; m_current < m_candidates.size(); ++m_current) {
        State state;
        {
            // The candidate's own signal during bind() is its return value; not taken twice.
            const QScopedValueRollback binding(m_binding, true);
            state = m_candidates[m_current]->bind(m_keys);
        }
        if (state != State::Unsupported || m_keys.isEmpty()) {
            setState(state);
            return;
        }
    }
    m_current = 0;
    setState(m_keys.isEmpty() ? State::Released : State::Unsupported);
}

void FallbackShortcut::candidateChanged(std::size_t index, State state)
{
    if (m_binding || index != m_current)
        return;
    if (state == State::Unsupported && !m_keys.isEmpty() && index + 1 < m_candidates.size()) {
        tryFrom(index + 1);
        return;
    }
    setState(state);
}

GlobalShortcut::Availability FallbackShortcut::probe(const QKeySequence &keys)
{
    return m_candidates.empty() ? Availability::Unknown : m_candidates[m_current]->probe(keys);
}

QString FallbackShortcut::backendName() const
{
    return m_candidates.empty() ? QString() : m_candidates[m_current]->backendName();
}

void FallbackShortcut::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

} // namespace pelko
