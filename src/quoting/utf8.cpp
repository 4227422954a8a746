#include "quoting/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELKO_UTF8_AVX2 1
#include <immintrin.h>
#endif

namespace pelko {

namespace {

using Byte = unsigned char;

bool isContinuation(Byte b)
{
    return (b & 0xC0) == 0x80;
}

// Skips ASCII text, sixteen bytes at a time while whole blocks are ASCII.
const Byte *skipAscii(const Byte *p, const Byte *end)
{
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    while (end - p >= 16) {
        std::uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        if ((a | b) & highBits)
            break;
        p += 16;
    }
    while (p != end && *p < 0x80)
        ++p;
    return p;
}

// The length of the well-formed sequence that starts with the non-ASCII byte at p, or 0.
// The second byte's range is what rules out overlong forms, surrogates and values above
// U+10FFFF (the table of well-formed byte sequences in the Unicode standard, chapter 3).
qsizetype sequenceLength(const Byte *p, const Byte *end)
{
    const Byte lead = *p;
    const qsizetype available = end - p;
    if (lead < 0xC2)
        return 0; // a continuation byte, or C0/C1 which only start overlong forms
    if (lead < 0xE0)
        return available >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (available < 3)
            return 0;
        const Byte low = lead == 0xE0 ? 0xA0 : 0x80;
        const Byte high = lead == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
    }
    if (lead < 0xF5) {
        if (available < 4)
            return 0;
        const Byte low = lead == 0xF0 ? 0x90 : 0x80;
        const Byte high = lead == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// The byte-at-a-time check, from a position where a character starts.
qsizetype scalarIndexOfInvalid(const Byte *begin, const Byte *from, const Byte *end)
{
    const Byte *p = from;
    while (p != end) {
        if (*p < 0x80) {
            p = skipAscii(p, end);
            continue;
        }
        const qsizetype length = sequenceLength(p, end);
        if (length == 0)
            return p - begin;
        p += length;
    }
    return -1;
}

#ifdef PELKO_UTF8_AVX2

// The vector check follows the lookup method of Keiser and Lemire ("Validating UTF-8 in less
// than one instruction per byte", 2021). Three table lookups, by the high and the low half of
// the previous byte and by the high half of the current byte, each give the classes of error
// that the pair could be; the pair is wrong when all three share a class. A separate test
// matches the third and fourth bytes of long sequences.
// clang-format off
constexpr Byte TooShort = 1 << 0;  // a lead byte not followed by a continuation byte
constexpr Byte TooLong = 1 << 1;   // an ASCII byte followed by a continuation byte
constexpr Byte Overlong3 = 1 << 2; // E0 80..9F
constexpr Byte TooLarge = 1 << 3;  // F4 90..BF, F5..FF
constexpr Byte Surrogate = 1 << 4; // ED A0..BF
constexpr Byte Overlong2 = 1 << 5; // C0, C1
constexpr Byte TooLarge1000 = 1 << 6;
constexpr Byte Overlong4 = 1 << 6; // F0 80..8F
constexpr Byte TwoConts = 1 << 7;  // two continuation bytes in a row
constexpr Byte Carry = TooShort | TooLong | TwoConts;
constexpr Byte Large = Carry | TooLarge | TooLarge1000;

// By the high half of the previous byte.
constexpr Byte Byte1High[16] = {
    TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong,
    TwoConts, TwoConts, TwoConts, TwoConts,
    TooShort | Overlong2, TooShort, TooShort | Overlong3 | Surrogate,
    TooShort | TooLarge | TooLarge1000 | Overlong4,
};
// By the low half of the previous byte.
constexpr Byte Byte1Low[16] = {
    Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry,
    Carry | TooLarge, Large, Large, Large, Large, Large, Large, Large, Large,
    Large | Surrogate, Large, Large,
};
// By the high half of the current byte.
constexpr Byte Byte2High[16] = {
    TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
    TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4,
    TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge,
    TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
    TooLong | Overlong2 | TwoConts | Surrogate | TooLarge,
    TooShort, TooShort, TooShort, TooShort,
};
// clang-format on

__attribute__((target("avx2"))) __m256i loadTable(const Byte (&table)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table)));
}

// Checks whole 64-byte blocks from begin until one holds an error or fewer than 64 bytes are
// left. Returns where the byte-at-a-time check goes on: the start of a character, with only
// well-formed text before it.
__attribute__((target("avx2"))) const Byte *avx2ValidPrefix(const Byte *begin, const Byte *end)
{
    const __m256i byte1High = loadTable(Byte1High);
    const __m256i byte1Low = loadTable(Byte1Low);
    const __m256i byte2High = loadTable(Byte2High);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i thirdByteBias = _mm256_set1_epi8(char(0xE0 - 0x80));
    const __m256i fourthByteBias = _mm256_set1_epi8(char(0xF0 - 0x80));
    const __m256i highBit = _mm256_set1_epi8(char(0x80));

    // A byte at the end of a block that starts a character which the block does not finish:
    // its last byte from C0, the one before from E0 or the one before that from F0.
    const __m256i incompleteFrom =
        _mm256_setr_epi8(char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                         char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                         char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                         char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
                         char(0xFF), char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));

    __m256i previous = _mm256_setzero_si256();
    bool incomplete = false; // the previous block ends inside a character
    const Byte *p = begin;
    for (; end - p >= 64; p += 64) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0) {
            // All ASCII, which is well-formed unless a character begun before wants more bytes.
            if (incomplete)
                break;
            previous = second;
            continue;
        }
        __m256i error = _mm256_setzero_si256();
        for (int half = 0; half < 2; ++half) {
            const __m256i input = half == 0 ? first : second;
            // The input shifted by one, two and three bytes, fed from the end of the previous block.
            const __m256i carried = _mm256_permute2x128_si256(previous, input, 0x21);
            const __m256i prev1 = _mm256_alignr_epi8(input, carried, 15);
            const __m256i prev2 = _mm256_alignr_epi8(input, carried, 14);
            const __m256i prev3 = _mm256_alignr_epi8(input, carried, 13);

            const __m256i high1 =
                _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), lowNibble));
            const __m256i low1 = _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, lowNibble));
            const __m256i high2 =
                _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), lowNibble));
            const __m256i special = _mm256_and_si256(_mm256_and_si256(high1, low1), high2);

            // Bytes two or three after a lead byte of a three- or four-byte sequence must be
            // continuation bytes, which is exactly where special says "two continuations".
            const __m256i third = _mm256_subs_epu8(prev2, thirdByteBias);
            const __m256i fourth = _mm256_subs_epu8(prev3, fourthByteBias);
            const __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), highBit);
            error = _mm256_or_si256(error, _mm256_xor_si256(must23, special));
            previous = input;
        }
        if (!_mm256_testz_si256(error, error))
            break;
        const __m256i wanting = _mm256_subs_epu8(second, incompleteFrom);
        incomplete = !_mm256_testz_si256(wanting, wanting);
    }
    // The character that holds the last byte checked may continue beyond it, and the failing
    // block may hold the end of a sequence begun before it: go back to where that character
    // starts. Everything before it is well-formed.
    if (p == begin)
        return begin;
    const Byte *start = p - 1;
    while (start > begin && isContinuation(*start))
        --start;
    return start;
}

bool hasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

#endif

} // namespace

qsizetype indexOfInvalidUtf8(QByteArrayView text)
{
    const auto *begin = reinterpret_cast<const Byte *>(text.data());
    const Byte *end = begin + text.size();
    const Byte *from = begin;
#ifdef PELKO_UTF8_AVX2
    if (hasAvx2())
        from = avx2ValidPrefix(begin, end);
#endif
    return scalarIndexOfInvalid(begin, from, end);
}

qsizetype unfinishedCharacterLength(QByteArrayView text)
{
    const auto *end = reinterpret_cast<const Byte *>(text.data()) + text.size();
    for (qsizetype back = 1; back <= 3 && back <= text.size(); ++back) {
        const Byte b = end[-back];
        if (isContinuation(b))
            continue;
        const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

} // namespace pelko
