#pragma once

#include "platform/globalshortcut.h"

#include <QList>

namespace pelko {

// A global shortcut for tests: records what it is asked, holds any keys but those listed as
// taken, and answers later when told to be pending.
class FakeGlobalShortcut : public GlobalShortcut
{
public:
    State bind(const QKeySequence &keys) override
    {
        binds.append(keys);
        m_keys = keys;
        if (keys.isEmpty())
            m_state = State::Released;
        else if (pending)
            m_state = State::Pending;
        else if (unsupported)
            m_state = State::Unsupported;
        else
            m_state = taken.contains(keys) ? State::Taken : State::Held;
        emit stateChanged(m_state);
        return m_state;
    }
    Availability probe(const QKeySequence &keys) override
    {
        probes.append(keys);
        if (m_state == State::Held && keys == m_keys)
            return Availability::Free;
        return taken.contains(keys) ? Availability::Taken : Availability::Free;
    }
    State state() const override { return m_state; }
    QString backendName() const override { return QStringLiteral("fake"); }

    // The session's late answer to a pending bind().
    void answer(State state)
    {
        m_state = state;
        emit stateChanged(state);
    }
    void press() { emit activated(); }
    QKeySequence heldKeys() const { return m_state == State::Held ? m_keys : QKeySequence(); }

    QList<QKeySequence> taken;
    bool pending = false;
    bool unsupported = false; // binds nothing, as a portal that grants no shortcuts
    QList<QKeySequence> binds, probes;

private:
    QKeySequence m_keys;
    State m_state = State::Released;
};

} // namespace pelko
