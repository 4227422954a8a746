#pragma once

#include <QByteArray>
#include <cstdint>

namespace pelko {

// A small linear congruential generator: the same sequence on every platform.
class SampleRandom
{
public:
    explicit SampleRandom(std::uint64_t seed)
        : m_state(seed)
    {}
    std::uint32_t next(std::uint32_t bound)
    {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(m_state >> 33) % bound;
    }

private:
    std::uint64_t m_state;
};

// A deterministic UTF-8 text of exactly size bytes: lines of mixed Japanese and ASCII, some
// empty, some with leading half- or full-width spaces, each ending with LF. The same size always
// gives the same bytes, so separate programs and runs measure the same input.
QByteArray sampleText(qsizetype size);

} // namespace pelko
