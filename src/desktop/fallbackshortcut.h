#pragma once

#include "platform/globalshortcut.h"

#include <memory>
#include <vector>

namespace pelko {

// Several ways to bind keys, tried in turn: when one ends Unsupported for the keys (KDE's
// portal binds nothing for a program outside a sandbox), the next is asked. Keys that are
// Taken stay taken: another program holds them, whichever way is asked.
class FallbackShortcut : public GlobalShortcut
{
    Q_OBJECT

public:
    explicit FallbackShortcut(std::vector<std::unique_ptr<GlobalShortcut>> candidates,
                              QObject *parent = nullptr);
    ~FallbackShortcut() override;

    State bind(const QKeySequence &keys) override;
    Availability probe(const QKeySequence &keys) override;
    State state() const override { return m_state; }
    QString backendName() const override;

private:
    void tryFrom(std::size_t index);
    void candidateChanged(std::size_t index, State state);
    void setState(State state);

    std::vector<std::unique_ptr<GlobalShortcut>> m_candidates;
    std::size_t m_current = 0;
    QKeySequence m_keys;
    State m_state = State::Released;
    bool m_binding = false;
};

} // namespace pelko
