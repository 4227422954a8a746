// Throughput of the quoting engine on the sample text, in UTF-16 and in UTF-8, and of the
// filter's UTF-8 check, for a 1 MB and a 100 MB text.

#include "quoting/lineconversion.h"
#include "quoting/utf8.h"
#include "sampletext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>

using namespace pelko;

namespace {

constexpr qsizetype OneMegabyte = 1000 * 1000;

// The texts are made once per size and shared by every benchmark.
const QByteArray &utf8Text(qsizetype size)
{
    static std::map<qsizetype, QByteArray> texts;
    auto found = texts.find(size);
    if (found == texts.end())
        found = texts.emplace(size, sampleText(size)).first;
    return found->second;
}

const QString &utf16Text(qsizetype size)
{
    static std::map<qsizetype, QString> texts;
    auto found = texts.find(size);
    if (found == texts.end())
        found = texts.emplace(size, QString::fromUtf8(utf8Text(size))).first;
    return found->second;
}

// What `pelko-quote --mark '>' --no-rule --style 0 --no-html` uses.
QuoteOptions plainOptions()
{
    QuoteOptions options;
    options.Mark = QStringLiteral(">");
    options.Line = noneEntry();
    options.LineEnd = QStringLiteral("\n");
    return options;
}

// Rule lines, tab indentation with packing and decoration on every line.
QuoteOptions decoratedOptions()
{
    QuoteOptions options = plainOptions();
    options.Line = QStringLiteral("-");
    options.Style = LineStyle::TabPacked;
    options.Decorate = true;
    options.Tags.TagData[0] = QStringLiteral("#FF0000");
    options.Tags.TagB[2] = true;
    return options;
}

void setBytes(benchmark::State &state, qsizetype size)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_QuoteText(benchmark::State &state, QuoteOptions options)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QString &text = utf16Text(size);
    for (auto _ : state) {
        QString result = QuoteText(text, options, PosixTextFileRules);
        benchmark::DoNotOptimize(result.constData());
    }
    setBytes(state, size);
}

void BM_QuoteUtf8Text(benchmark::State &state, QuoteOptions options)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QByteArray &text = utf8Text(size);
    for (auto _ : state) {
        QByteArray result = quoteUtf8Text(text, options, PosixTextFileRules);
        benchmark::DoNotOptimize(result.constData());
    }
    setBytes(state, size);
}

// The filter's way: the result handed on in pieces instead of built whole.
void BM_QuoteUtf8TextToSink(benchmark::State &state, QuoteOptions options)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QByteArray &text = utf8Text(size);
    for (auto _ : state) {
        qsizetype total = 0;
        quoteUtf8Text(text, options, PosixTextFileRules, [&total](QByteArrayView piece) {
            total += piece.size();
            benchmark::DoNotOptimize(piece.data());
            return true;
        });
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, size);
}

// A pipe's long input: the text in pieces of the given size, cut where characters end.
void BM_Utf8QuoteStream(benchmark::State &state, QuoteOptions options, qsizetype Piece)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QByteArray &text = utf8Text(size);
    for (auto _ : state) {
        qsizetype total = 0;
        Utf8QuoteStream stream(options, PosixTextFileRules, [&total](QByteArrayView piece) {
            total += piece.size();
            benchmark::DoNotOptimize(piece.data());
            return true;
        });
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = std::min(text.size(), start + Piece);
            while (end < text.size() && (quint8(text[end]) & 0xC0) == 0x80)
                ++end;
            stream.write(QByteArrayView(text).sliced(start, end - start));
            start = end;
        }
        stream.finish();
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, size);
}

// A large file's path on one thread: pieces of about 128 KiB cut just after LFs, each checked
// and quoted as spans by the same quoter, as each thread of the filter does.
void BM_PieceQuoterSpans(benchmark::State &state, QuoteOptions options)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QByteArray &text = utf8Text(size);
    constexpr qsizetype Window = 128 * 1024;
    Utf8PieceQuoter quoter(options, PosixTextFileRules);
    for (auto _ : state) {
        qsizetype total = 0;
        for (qsizetype start = 0; start < text.size();) {
            const qsizetype lf = start + Window < text.size() ? text.indexOf('\n', start + Window) : -1;
            const qsizetype end = lf < 0 ? text.size() : lf + 1;
            const QByteArrayView piece = QByteArrayView(text).sliced(start, end - start);
            benchmark::DoNotOptimize(indexOfInvalidUtf8(piece));
            for (const QByteArrayView span : quoter.quoteAsSpans(piece, start == 0, end == text.size()))
                total += span.size();
            start = end;
        }
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, size);
}

void BM_ValidateUtf8(benchmark::State &state)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QByteArray &text = utf8Text(size);
    for (auto _ : state)
        benchmark::DoNotOptimize(indexOfInvalidUtf8(text));
    setBytes(state, size);
}

// Decoding to UTF-16 and back, which a UTF-16 filter would pay on top of QuoteText.
void BM_Utf8RoundTrip(benchmark::State &state)
{
    const qsizetype size = state.range(0) * OneMegabyte;
    const QByteArray &text = utf8Text(size);
    for (auto _ : state) {
        QByteArray back = QString::fromUtf8(text).toUtf8();
        benchmark::DoNotOptimize(back.constData());
    }
    setBytes(state, size);
}

} // namespace

BENCHMARK_CAPTURE(BM_QuoteText, plain, plainOptions())->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuoteText, decorated, decoratedOptions())
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuoteUtf8Text, plain, plainOptions())->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuoteUtf8Text, decorated, decoratedOptions())
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuoteUtf8TextToSink, plain, plainOptions())
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8QuoteStream, plain_64KiB, plainOptions(), 64 * 1024)
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8QuoteStream, plain_1MiB, plainOptions(), 1024 * 1024)
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PieceQuoterSpans, plain, plainOptions())
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateUtf8)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8RoundTrip)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
