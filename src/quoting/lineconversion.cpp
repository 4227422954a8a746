#include "quoting/lineconversion.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelko {

QStringList lineStyleNames()
{
    return {QStringLiteral("普通"),         QStringLiteral("前詰め"), QStringLiteral("タブ"),
            QStringLiteral("タブ／前詰め"), QStringLiteral("空白"),   QStringLiteral("空白／前詰め")};
}

QString noneEntry()
{
    return QStringLiteral("（なし）");
}

namespace {

constexpr char16_t IdeographicSpace = u'\u3000';

// The same conversion runs on UTF-16 (QString) and on UTF-8 (QByteArray): CR, LF,
// tab and the blank are one code unit in both, and only the full-width space needs
// a look at the encoding.
template<typename Char> struct Encoding;

template<> struct Encoding<char16_t>
{
    using String = QString;

    static const char16_t *skipLeadingBlanks(const char16_t *p, const char16_t *end)
    {
        while (p != end && (*p == u' ' || *p == IdeographicSpace))
            ++p;
        return p;
    }
    static String encode(const QString &s) { return s; }
    static char16_t *data(String &s) { return reinterpret_cast<char16_t *>(s.data()); }
    static const char16_t *data(const String &s) { return reinterpret_cast<const char16_t *>(s.constData()); }
};

template<> struct Encoding<char>
{
    using String = QByteArray;

    static const char *skipLeadingBlanks(const char *p, const char *end)
    {
        // U+3000 is E3 80 80 in UTF-8.
        while (p != end) {
            if (*p == ' ') {
                ++p;
            } else if (end - p >= 3 && p[0] == '\xE3' && p[1] == '\x80' && p[2] == '\x80') {
                p += 3;
            } else {
                break;
            }
        }
        return p;
    }
    static String encode(const QString &s) { return s.toUtf8(); }
    static char *data(String &s) { return s.data(); }
    static const char *data(const String &s) { return s.constData(); }
};

// Finds the line ends of a text one after the other: every CR, and every LF too when lf is set.
// Each look at the text covers a block of 64 code units and keeps a bit for every line end in
// it, so the ends of short lines cost one look for several lines, and the next call mostly
// takes the next bit.
template<typename Char> class LineEnds
{
public:
    LineEnds(const Char *text, qsizetype size, bool lf)
        : m_text(text)
        , m_size(size)
        , m_lf(lf)
    {}

    // The first line end at or after from; size if there is none.
    qsizetype next(qsizetype from)
    {
        if (from >= m_block && from < m_block + Block) {
            m_mask &= ~quint64(0) << (from - m_block);
            if (m_mask)
                return m_block + std::countr_zero(m_mask);
            from = m_block + Block;
        }
        for (; from + Block <= m_size; from += Block) {
            if (const quint64 mask = blockMask(m_text + from)) {
                m_block = from;
                m_mask = mask;
                return from + std::countr_zero(mask);
            }
        }
        m_block = -Block;
        for (; from < m_size; ++from) {
            if (m_text[from] == Char('\r') || (m_lf && m_text[from] == Char('\n')))
                return from;
        }
        return m_size;
    }

private:
    static constexpr qsizetype Block = 64;

    // A bit for every line end among the Block code units at p.
    quint64 blockMask(const Char *p) const
    {
#if defined(__SSE2__)
        quint64 mask = 0;
        if constexpr (sizeof(Char) == 1) {
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i nl = _mm_set1_epi8(m_lf ? '\n' : '\r');
            for (int i = 0; i < 4; ++i) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p) + i);
                const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, nl));
                mask |= quint64(unsigned(_mm_movemask_epi8(hits))) << (16 * i);
            }
        } else {
            const __m128i cr = _mm_set1_epi16('\r');
            const __m128i nl = _mm_set1_epi16(m_lf ? '\n' : '\r');
            for (int i = 0; i < 4; ++i) {
                const auto *units = reinterpret_cast<const __m128i *>(p) + 2 * i;
                const __m128i low = _mm_loadu_si128(units);
                const __m128i high = _mm_loadu_si128(units + 1);
                const __m128i hits =
                    _mm_packs_epi16(_mm_or_si128(_mm_cmpeq_epi16(low, cr), _mm_cmpeq_epi16(low, nl)),
                                    _mm_or_si128(_mm_cmpeq_epi16(high, cr), _mm_cmpeq_epi16(high, nl)));
                mask |= quint64(unsigned(_mm_movemask_epi8(hits))) << (16 * i);
            }
        }
        return mask;
#else
        quint64 mask = 0;
        for (int i = 0; i < Block; ++i)
            mask |= quint64(p[i] == Char('\r') || (m_lf && p[i] == Char('\n'))) << i;
        return mask;
#endif
    }

    const Char *const m_text;
    const qsizetype m_size;
    const bool m_lf;
    qsizetype m_block = -Block; // where the block of m_mask starts
    quint64 m_mask = 0;         // the line ends in that block not yet passed
};

// Calls onLine(begin, end) for every line of text, by the given rules. A line ends
// at CR LF or a lone CR, and at a lone LF when the rules say so; the text behaves as
// if a line end were appended, unless it already ends with one and the rules make a
// final line end close the last line.
template<typename Char, typename OnLine>
void forEachLine(const Char *text, qsizetype size, LineBreakRules rules, OnLine &&onLine)
{
    if (size == 0) {
        if (!rules.FinalBreakEndsText)
            onLine(text, text);
        return;
    }
    LineEnds<Char> lineEnds(text, size, rules.LoneLfEndsLine);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = lineEnds.next(pos);
        onLine(text + pos, text + end);
        if (end == size)
            return;
        pos = end + ((text[end] == Char('\r') && end + 1 < size && text[end + 1] == Char('\n')) ? 2 : 1);
        if (pos == size) {
            if (!rules.FinalBreakEndsText)
                onLine(text + size, text + size);
            return;
        }
    }
}

// Everything that is written around the lines, encoded once per run.
template<typename Char> struct Frame
{
    using String = typename Encoding<Char>::String;

    String prefix;   // indentation, decorated mark, opening of the text decoration
    String suffix;   // closing of the text decoration, line end
    String ruleLine; // indentation, decorated rule text, line end; empty without rule lines
    bool hasRuleLines = false;
    bool packed = false;

    explicit Frame(const QuoteOptions &options)
    {
        const bool decorate = options.Decorate;
        QString indentation;
        switch (options.Style) {
        case LineStyle::Tab:
        case LineStyle::TabPacked:
            indentation = QStringLiteral("\t");
            break;
        case LineStyle::Space:
        case LineStyle::SpacePacked:
            if (options.SpaceWidth > 1)
                indentation = QString(options.SpaceWidth - 1, QChar(IdeographicSpace));
            break;
        case LineStyle::Plain:
        case LineStyle::Packed:
            break;
        }
        packed = options.Style == LineStyle::Packed || options.Style == LineStyle::TabPacked ||
                 options.Style == LineStyle::SpacePacked;

        const QString none = noneEntry();
        QString rule;
        hasRuleLines = options.Line != none;
        if (hasRuleLines) {
            const QString text = options.Line.repeated(std::max<qsizetype>(1, options.LineWidth));
            if (decorate) {
                const TagPair pair = BuildTagPair(options.Tags, TagColumn::RuleLine);
                rule = pair.Open + text + pair.Close;
            } else {
                rule = text;
            }
            rule = indentation + rule + options.LineEnd;
        }

        QString mark;
        if (options.Mark != none) {
            if (decorate) {
                const TagPair pair = BuildTagPair(options.Tags, TagColumn::QuoteMark);
                mark = pair.Open + options.Mark + pair.Close;
            } else {
                mark = options.Mark;
            }
        }
        TagPair textPair;
        if (decorate)
            textPair = BuildTagPair(options.Tags, TagColumn::QuotedText);

        prefix = Encoding<Char>::encode(indentation + mark + textPair.Open);
        suffix = Encoding<Char>::encode(textPair.Close + options.LineEnd);
        ruleLine = Encoding<Char>::encode(rule);
    }
};

// Outputs keep this much room behind what they hold, so that short pieces can be
// copied in whole 16-byte blocks instead of through a call to memcpy.
constexpr qsizetype SlackBytes = 64;

// A short text that is written many times (the mark, the line end), kept with room
// behind it so that it can be read in whole 32-byte blocks.
template<typename Char> class Piece
{
public:
    explicit Piece(const typename Encoding<Char>::String &text)
        : m_size(text.size())
        , m_storage(static_cast<std::size_t>(m_size) + 32, Char(0))
    {
        std::copy_n(Encoding<Char>::data(text), m_size, m_storage.begin());
    }
    const Char *data() const { return m_storage.data(); }
    qsizetype size() const { return m_size; }
    qsizetype readableBytes() const { return qsizetype(m_storage.size() * sizeof(Char)); }

private:
    qsizetype m_size;
    std::vector<Char> m_storage;
};

// Copies count code units to out, which has SlackBytes of room behind them. Short
// copies go in fixed blocks when the source has that many readable bytes.
template<typename Char>
inline void copyUnits(Char *out, const Char *from, qsizetype count, qsizetype readable)
{
    static_assert(SlackBytes >= 32);
    auto *to = reinterpret_cast<char *>(out);
    const auto *source = reinterpret_cast<const char *>(from);
    const qsizetype bytes = count * qsizetype(sizeof(Char));
    if (bytes <= 32 && readable >= 32) {
        std::memcpy(to, source, 16);
        if (bytes > 16)
            std::memcpy(to + 16, source + 16, 16);
    } else if (bytes > 0) {
        std::memcpy(to, source, static_cast<std::size_t>(bytes));
    }
}

// Writes the quotation of text to out, which offers put(pointer, count) and
// reserveLine(count), the latter called before each line with that line's size.
template<typename Char, typename Output>
void quote(const Char *text, qsizetype size, const Frame<Char> &frame, LineBreakRules rules, Output &out,
           bool ruleBefore = true, bool ruleAfter = true)
{
    using E = Encoding<Char>;
    // Between two lines stand the end of one and the start of the next: one piece.
    const Piece<Char> prefix(frame.prefix);
    const Piece<Char> suffix(frame.suffix);
    const Piece<Char> joint(frame.suffix + frame.prefix);
    const Char *const textEnd = text + size;

    if (ruleBefore)
        out.put(E::data(frame.ruleLine), frame.ruleLine.size());
    bool first = true;
    forEachLine(text, size, rules, [&](const Char *begin, const Char *end) {
        if (frame.packed)
            begin = E::skipLeadingBlanks(begin, end);
        out.reserveLine(joint.size() + (end - begin));
        out.putPiece(first ? prefix : joint);
        first = false;
        out.putText(begin, end - begin, textEnd);
    });
    if (!first)
        out.putPiece(suffix);
    if (ruleAfter)
        out.put(E::data(frame.ruleLine), frame.ruleLine.size());
}

// The lines of a text by the rules, and the code units their line ends take.
struct LineCount
{
    qsizetype lines = 0;
    qsizetype lineEndUnits = 0;
};

// Counts what forEachLine would find, in one pass: every CR ends a line, together
// with an LF behind it; any other LF ends one only when the rules say so.
template<typename Char> LineCount countLines(const Char *text, qsizetype size, LineBreakRules rules)
{
    if (size == 0)
        return {rules.FinalBreakEndsText ? 0 : 1, 0};

    // Counters as narrow as the code units let the compiler compare and add whole
    // vectors at once; they are added up before they can overflow.
    using Counter = std::conditional_t<sizeof(Char) == 1, quint8, quint16>;
    constexpr qsizetype Block = std::numeric_limits<Counter>::max();
    qsizetype cr = text[0] == Char('\r');
    qsizetype lf = text[0] == Char('\n');
    qsizetype crLf = 0;
    for (qsizetype block = 1; block < size; block += Block) {
        const qsizetype blockEnd = std::min(size, block + Block);
        Counter blockCr = 0, blockLf = 0, blockCrLf = 0;
        for (qsizetype i = block; i < blockEnd; ++i) {
            blockCr += text[i] == Char('\r');
            blockLf += text[i] == Char('\n');
            blockCrLf += (text[i] == Char('\n')) & (text[i - 1] == Char('\r'));
        }
        cr += blockCr;
        lf += blockLf;
        crLf += blockCrLf;
    }

    const qsizetype loneLf = rules.LoneLfEndsLine ? lf - crLf : 0;
    LineCount count{cr + loneLf + 1, cr + crLf + loneLf};
    const Char last = text[size - 1];
    const bool endsWithLineEnd =
        last == Char('\r') ||
        (last == Char('\n') && (rules.LoneLfEndsLine || (size >= 2 && text[size - 2] == Char('\r'))));
    if (rules.FinalBreakEndsText && endsWithLineEnd)
        --count.lines;
    return count;
}

// Output into one string, allocated once and cut to size at the end. The size is
// exact unless packing removes leading blanks.
template<typename Char> class StringOutput
{
public:
    using String = typename Encoding<Char>::String;

    StringOutput(const Char *text, qsizetype size, const Frame<Char> &frame, LineBreakRules rules)
    {
        // Each line end is replaced by the suffix, so it is not part of the result.
        const LineCount count = countLines(text, size, rules);
        m_bound = 2 * frame.ruleLine.size() + count.lines * (frame.prefix.size() + frame.suffix.size()) +
                  size - count.lineEndUnits;
        // Allocates exactly this much, unlike resize(), which leaves room to grow.
        m_result = String(m_bound + Slack, Qt::Uninitialized);
        m_out = Encoding<Char>::data(m_result);
    }

    void reserveLine(qsizetype) {}
    void put(const Char *from, qsizetype count)
    {
        if (count > 0) {
            std::memcpy(m_out, from, static_cast<std::size_t>(count) * sizeof(Char));
            m_out += count;
        }
    }
    void putPiece(const Piece<Char> &piece)
    {
        copyUnits(m_out, piece.data(), piece.size(), piece.readableBytes());
        m_out += piece.size();
    }
    void putText(const Char *from, qsizetype count, const Char *textEnd)
    {
        copyUnits(m_out, from, count, (textEnd - from) * qsizetype(sizeof(Char)));
        m_out += count;
    }
    String take()
    {
        const qsizetype used = m_out - Encoding<Char>::data(m_result);
        Q_ASSERT(used <= m_bound);
        m_result.truncate(used);
        // The result may be kept for long (on the clipboard), so room that packing
        // left unused is given back once it is worth a reallocation.
        const qsizetype unusedBytes = (m_bound - used) * qsizetype(sizeof(Char));
        if (unusedBytes > used * qsizetype(sizeof(Char)) / 8 && unusedBytes > SqueezeBytes)
            m_result.squeeze();
        return std::move(m_result);
    }

private:
    static constexpr qsizetype Slack = SlackBytes / qsizetype(sizeof(Char));
    static constexpr qsizetype SqueezeBytes = 4 * 1024 * 1024;

    String m_result;
    Char *m_out = nullptr;
    qsizetype m_bound = 0;
};

// Output through a small buffer that is handed to a sink whenever it fills up.
class SinkOutput
{
public:
    static constexpr qsizetype Capacity = 256 * 1024;

    explicit SinkOutput(const std::function<bool(QByteArrayView)> &sink)
        : m_sink(sink)
    {
        m_buffer.resize(Capacity + SlackBytes);
    }

    void reserveLine(qsizetype count)
    {
        if (m_used + count > Capacity)
            flush();
    }
    void put(const char *from, qsizetype count)
    {
        if (count <= 0 || !m_ok)
            return;
        if (m_used + count > Capacity)
            flush();
        if (count >= Capacity) {
            // A very long line goes to the sink directly instead of through the buffer.
            m_ok = m_ok && m_sink(QByteArrayView(from, count));
            return;
        }
        std::memcpy(m_buffer.data() + m_used, from, static_cast<std::size_t>(count));
        m_used += count;
    }
    // Both are called after reserveLine has made room for them.
    void putPiece(const Piece<char> &piece)
    {
        if (m_used + piece.size() > Capacity) {
            put(piece.data(), piece.size()); // a mark longer than the whole buffer
            return;
        }
        copyUnits(m_buffer.data() + m_used, piece.data(), piece.size(), piece.readableBytes());
        m_used += piece.size();
    }
    void putText(const char *from, qsizetype count, const char *textEnd)
    {
        if (m_used + count > Capacity) {
            put(from, count); // longer than the whole buffer
            return;
        }
        copyUnits(m_buffer.data() + m_used, from, count, textEnd - from);
        m_used += count;
    }
    bool finish()
    {
        flush();
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    void flush()
    {
        if (m_used > 0 && m_ok)
            m_ok = m_sink(QByteArrayView(m_buffer.constData(), m_used));
        m_used = 0;
    }

    const std::function<bool(QByteArrayView)> &m_sink;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    bool m_ok = true;
};

// Output into a buffer of its own that grows as needed and is used again for the next text.
class BufferOutput
{
public:
    void clear() { m_used = 0; }
    QByteArrayView bytes() const { return QByteArrayView(m_data, m_used); }
    qsizetype capacity() const { return m_capacity; }
    // Builds in memory of the caller's from now on, while what is built fits there.
    void use(char *data, qsizetype capacity)
    {
        m_owned.reset();
        m_data = data;
        m_capacity = capacity;
        m_used = 0;
    }

    void reserveLine(qsizetype count) { ensure(count); }
    void put(const char *from, qsizetype count)
    {
        if (count <= 0)
            return;
        ensure(count);
        std::memcpy(m_data + m_used, from, static_cast<std::size_t>(count));
        m_used += count;
    }
    void putPiece(const Piece<char> &piece)
    {
        ensure(piece.size());
        copyUnits(m_data + m_used, piece.data(), piece.size(), piece.readableBytes());
        m_used += piece.size();
    }
    void putText(const char *from, qsizetype count, const char *textEnd)
    {
        ensure(count);
        copyUnits(m_data + m_used, from, count, textEnd - from);
        m_used += count;
    }
    // Makes room for at least count bytes more, keeping what is held.
    void ensure(qsizetype count)
    {
        if (m_used + count + SlackBytes <= m_capacity)
            return;
        const qsizetype capacity = std::max(2 * m_capacity, m_used + count + SlackBytes);
        auto data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity));
        if (m_used > 0)
            std::memcpy(data.get(), m_data, static_cast<std::size_t>(m_used));
        m_owned = std::move(data);
        m_data = m_owned.get();
        m_capacity = capacity;
    }

private:
    std::unique_ptr<char[]> m_owned;
    char *m_data = nullptr; // m_owned's, or the caller's
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
};

// Output like BufferOutput's, except that long runs of the text are not copied: the result is
// a list of spans, those of long runs pointing into the text itself, the others into the buffer.
class SpanOutput
{
public:
    void clear()
    {
        m_buffer.clear();
        m_parts.clear();
        m_runStart = 0;
    }
    // Room is made for each part as it comes, since a long run takes none.
    void reserveLine(qsizetype) {}
    void put(const char *from, qsizetype count)
    {
        if (count >= Utf8PieceQuoter::LongSpan)
            refer(from, count);
        else
            m_buffer.put(from, count);
    }
    void putPiece(const Piece<char> &piece) { m_buffer.putPiece(piece); }
    void putText(const char *from, qsizetype count, const char *textEnd)
    {
        if (count >= Utf8PieceQuoter::LongSpan)
            refer(from, count);
        else
            m_buffer.putText(from, count, textEnd);
    }
    void ensure(qsizetype count) { m_buffer.ensure(count); }
    void use(char *data, qsizetype capacity) { m_buffer.use(data, capacity); }
    qsizetype capacity() const { return m_buffer.capacity(); }

    // The spans, once everything has been put; the buffer may have moved while it grew, so
    // its runs are kept as offsets until now.
    const std::vector<QByteArrayView> &spans()
    {
        closeRun();
        const char *buffer = m_buffer.bytes().data();
        m_spans.clear();
        m_spans.reserve(m_parts.size());
        for (const Part &part : m_parts)
            m_spans.emplace_back(part.text ? part.text : buffer + part.begin, part.size);
        return m_spans;
    }

private:
    struct Part
    {
        const char *text = nullptr; // a run of the text, or nullptr for a run of the buffer
        qsizetype begin = 0;        // where that run of the buffer begins
        qsizetype size = 0;
    };

    void closeRun()
    {
        const qsizetype used = m_buffer.bytes().size();
        if (used > m_runStart)
            m_parts.push_back({nullptr, m_runStart, used - m_runStart});
        m_runStart = used;
    }
    void refer(const char *from, qsizetype count)
    {
        closeRun();
        m_parts.push_back({from, 0, count});
    }

    BufferOutput m_buffer;
    std::vector<Part> m_parts;
    std::vector<QByteArrayView> m_spans;
    qsizetype m_runStart = 0;
};

template<typename Char>
typename Encoding<Char>::String quoteToString(const Char *text, qsizetype size, const QuoteOptions &options,
                                              LineBreakRules rules)
{
    const Frame<Char> frame(options);
    StringOutput<Char> out(text, size, frame, rules);
    quote(text, size, frame, rules, out);
    return out.take();
}

const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.constData());
}

} // namespace

QStringList SplitSourceText(const QString &text)
{
    return SplitSourceText(text, LineBreakRules{});
}

QStringList SplitSourceText(const QString &text, LineBreakRules rules)
{
    QStringList lines;
    const char16_t *base = utf16(text);
    forEachLine(base, text.size(), rules, [&](const char16_t *begin, const char16_t *end) {
        lines.append(text.mid(begin - base, end - begin));
    });
    return lines;
}

QString QuoteLines(const QStringList &lines, const QuoteOptions &options)
{
    const Frame<char16_t> frame(options);
    QString result = frame.ruleLine;
    for (const QString &line : lines) {
        result += frame.prefix;
        if (frame.packed) {
            const char16_t *begin = utf16(line);
            const char16_t *end = begin + line.size();
            result += QStringView(Encoding<char16_t>::skipLeadingBlanks(begin, end), end);
        } else {
            result += line;
        }
        result += frame.suffix;
    }
    result += frame.ruleLine;
    return result;
}

QString QuoteText(const QString &text, const QuoteOptions &options)
{
    return QuoteText(text, options, LineBreakRules{});
}

QString QuoteText(const QString &text, const QuoteOptions &options, LineBreakRules rules)
{
    return quoteToString(utf16(text), text.size(), options, rules);
}

QByteArray quoteUtf8Text(QByteArrayView utf8, const QuoteOptions &options, LineBreakRules rules)
{
    return quoteToString(utf8.data(), utf8.size(), options, rules);
}

bool quoteUtf8Text(QByteArrayView utf8, const QuoteOptions &options, LineBreakRules rules,
                   const std::function<bool(QByteArrayView)> &sink)
{
    const Frame<char> frame(options);
    SinkOutput out(sink);
    quote(utf8.data(), utf8.size(), frame, rules, out);
    return out.finish();
}

struct Utf8PieceQuoter::State
{
    State(const QuoteOptions &options, LineBreakRules lineRules)
        : frame(options)
        , rules(lineRules)
    {}

    const Frame<char> frame;
    const LineBreakRules rules;
    BufferOutput out;
    SpanOutput spans;
};

Utf8PieceQuoter::Utf8PieceQuoter(const QuoteOptions &options, LineBreakRules rules)
    : m_state(std::make_unique<State>(options, rules))
{}

Utf8PieceQuoter::~Utf8PieceQuoter() = default;

QByteArrayView Utf8PieceQuoter::quote(QByteArrayView piece, bool first, bool last)
{
    State &state = *m_state;
    // A piece that the text goes on after ends with a line end, which closes its last line
    // instead of starting an empty one: the next piece starts the next line.
    LineBreakRules rules = state.rules;
    if (!last)
        rules.FinalBreakEndsText = true;
    state.out.clear();
    state.out.ensure(piece.size() + piece.size() / 4 + 2 * state.frame.ruleLine.size());
    pelko::quote(piece.data(), piece.size(), state.frame, rules, state.out, first, last);
    return state.out.bytes();
}

bool Utf8PieceQuoter::quote(QByteArrayView piece, bool first, bool last,
                            const std::function<bool(QByteArrayView)> &sink)
{
    const State &state = *m_state;
    LineBreakRules rules = state.rules;
    if (!last)
        rules.FinalBreakEndsText = true;
    SinkOutput out(sink);
    pelko::quote(piece.data(), piece.size(), state.frame, rules, out, first, last);
    return out.finish();
}

const std::vector<QByteArrayView> &Utf8PieceQuoter::quoteAsSpans(QByteArrayView piece, bool first, bool last)
{
    State &state = *m_state;
    LineBreakRules rules = state.rules;
    if (!last)
        rules.FinalBreakEndsText = true;
    state.spans.clear();
    // Room for the usual case, short lines, at once, the first time; a piece of one huge line
    // takes little.
    if (state.spans.capacity() == 0) {
        constexpr qsizetype Estimated = 4 * 1024 * 1024;
        const qsizetype estimate = std::min(piece.size(), Estimated);
        state.spans.ensure(estimate + estimate / 4 + 2 * state.frame.ruleLine.size());
    }
    pelko::quote(piece.data(), piece.size(), state.frame, rules, state.spans, first, last);
    return state.spans.spans();
}

void Utf8PieceQuoter::setSpanBuffer(char *data, qsizetype capacity)
{
    m_state->spans.use(data, capacity);
}

qsizetype Utf8PieceQuoter::lineOverhead() const
{
    return m_state->frame.prefix.size() + m_state->frame.suffix.size();
}

struct Utf8QuoteStream::State
{
    State(const QuoteOptions &options, LineBreakRules lineRules,
          std::function<bool(QByteArrayView)> sinkFunction)
        : frame(options)
        , prefix(frame.prefix)
        , joint(frame.suffix + frame.prefix)
        , rules(lineRules)
        , sink(std::move(sinkFunction))
        , out(sink)
    {
        out.put(frame.ruleLine.constData(), frame.ruleLine.size());
    }

    // Puts the start of a line, the first time the line shows a character or its line end.
    void startLine()
    {
        const Piece<char> &start = anyLine ? joint : prefix;
        out.reserveLine(start.size());
        out.putPiece(start);
        anyLine = true;
        lineStarted = true;
        skippingBlanks = frame.packed;
    }

    void write(const char *p, const char *end)
    {
        if (p == end)
            return;
        if (pendingCr) {
            // A CR ended the previous piece; an LF here belongs to its line end.
            pendingCr = false;
            if (*p == '\n')
                ++p;
        }
        const char *const base = p;
        LineEnds<char> lineEnds(base, end - base, rules.LoneLfEndsLine);
        while (p != end) {
            if (!lineStarted)
                startLine();
            if (skippingBlanks) {
                p = Encoding<char>::skipLeadingBlanks(p, end);
                if (p == end)
                    return;
                skippingBlanks = false;
            }
            const char *lineEnd = base + lineEnds.next(p - base);
            out.reserveLine(lineEnd - p);
            out.putText(p, lineEnd - p, end);
            if (lineEnd == end)
                return;
            lineStarted = false;
            if (*lineEnd == '\r') {
                if (lineEnd + 1 == end) {
                    pendingCr = true;
                    return;
                }
                if (lineEnd[1] == '\n')
                    ++lineEnd;
            }
            p = lineEnd + 1;
        }
    }

    bool finish()
    {
        // The text reads as if a line end followed it, unless the rules let a final line end
        // close the last line.
        if (!lineStarted && !rules.FinalBreakEndsText)
            startLine();
        if (anyLine) {
            const Piece<char> suffix(frame.suffix);
            out.reserveLine(suffix.size());
            out.putPiece(suffix);
        }
        out.put(frame.ruleLine.constData(), frame.ruleLine.size());
        return out.finish();
    }

    const Frame<char> frame;
    const Piece<char> prefix;
    const Piece<char> joint;
    const LineBreakRules rules;
    const std::function<bool(QByteArrayView)> sink;
    SinkOutput out;
    bool anyLine = false;        // a line has been started
    bool lineStarted = false;    // the current line's start has been put
    bool skippingBlanks = false; // packing, and no character of the current line put yet
    bool pendingCr = false;      // the last piece ended with a CR
};

Utf8QuoteStream::Utf8QuoteStream(const QuoteOptions &options, LineBreakRules rules,
                                 std::function<bool(QByteArrayView)> sink)
    : m_state(std::make_unique<State>(options, rules, std::move(sink)))
{}

Utf8QuoteStream::~Utf8QuoteStream() = default;

bool Utf8QuoteStream::write(QByteArrayView piece)
{
    m_state->write(piece.data(), piece.data() + piece.size());
    return m_state->out.ok();
}

bool Utf8QuoteStream::finish()
{
    return m_state->finish();
}

} // namespace pelko
