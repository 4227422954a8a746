#pragma once

// Helpers shared by the fuzz targets: reading choices from the front of an input, and
// stopping with a message when a checked promise does not hold.

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pelko::fuzz {

// Takes values from the front of the fuzz input; once it is used up every value reads as
// zero and every text as empty, so that any input is a complete case.
class InputReader
{
public:
    InputReader(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {}

    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    // Little-endian, so that a corpus file shows the low byte first.
    std::uint16_t word()
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }

    std::int16_t signedWord() { return static_cast<std::int16_t>(word()); }

    // A length byte followed by that many bytes (fewer when the input ends first).
    QByteArrayView bytes() { return take(byte()); }

    // A short text: a length byte and as many bytes of UTF-8, bad sequences read as U+FFFD.
    QString utf8Text() { return QString::fromUtf8(bytes()); }

    QByteArrayView rest() { return take(m_size - m_pos); }

private:
    QByteArrayView take(std::size_t count)
    {
        if (count > m_size - m_pos)
            count = m_size - m_pos;
        const QByteArrayView view(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return view;
    }

    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The bytes as UTF-16 code units, low byte first; an odd last byte is left out. Any code
// unit can arise, lone surrogates and NUL included.
inline QString utf16FromBytes(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(char16_t(low | (high << 8)));
    }
    return text;
}

// A broken promise ends the run the way a crash does, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

} // namespace pelko::fuzz
