// The filter's UTF-8 check against a plain decoder, on every short byte pattern that matters and
// on random texts, at every position relative to the 64-byte blocks of the vector path; and
// input that arrives in pieces, checked and quoted piece by piece as if it came whole.

#include "quoting/lineconversion.h"
#include "quoting/utf8.h"

#include <QRandomGenerator>
#include <QTest>

using namespace pelko;

namespace {

// Decodes code point by code point and checks each value: a different method from the one
// under test, and obviously right.
qsizetype referenceIndexOfInvalid(QByteArrayView text)
{
    // Read as unsigned values, since plain char may be signed and a lead byte such as 0xE3 would
    // then be negative and pass for ASCII.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    // i stands at the start of a character on each pass, so a return of i gives the offset where
    // the bad sequence starts, not that of the byte that spoils it. The function under test
    // reports the same way.
    while (i < size) {
        const unsigned lead = bytes[i];
        qsizetype length;
        char32_t value;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return i;
        }
        if (i + length > size)
            return i;
        for (qsizetype k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return i;
            // Six bits come from each continuation byte: for E3 80 80 the value goes from 3 to
            // 0xC0 to 0x3000.
            value = value << 6 | (bytes[i + k] & 0x3F);
        }
        // A value that would fit in a shorter sequence is overlong: C0 80 decodes to 0, below
        // 0x80, and E0 9F BF to 0x7FF, below 0x800. The surrogates and the upper bound are checked
        // on the value too: ED A0 80 gives 0xD800, F4 90 80 80 gives 0x110000.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

// Byte values at the edges of every range that decides validity.
const unsigned char EdgeBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                   0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
                                   0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFE, 0xFF};

// Each piece is made of whole characters, so pieces joined in any order stay valid. The NUL is
// built with a count because a literal holding just a NUL would convert to an empty array.
const QByteArrayList ValidPieces{"a",
                                 " ",
                                 "\n",
                                 QByteArray(1, '\0'),
                                 "\xC2\x80",
                                 "\xDF\xBF",
                                 "é",
                                 "\xE0\xA0\x80",
                                 "日",
                                 "\xED\x9F\xBF",
                                 "\xEE\x80\x80",
                                 "\xEF\xBF\xBF",
                                 "\xF0\x90\x80\x80",
                                 "😀",
                                 "\xF4\x8F\xBF\xBF",
                                 "\xE3\x80\x80"};
// One such piece makes a text invalid when valid pieces surround it. Two side by side may not: C2
// followed by 80 is a proper character. The fault may also lie behind the start of the piece, as
// in the last one, where three good bytes come first. Hence the tests take the expected offset
// from the reference decoder.
const QByteArrayList InvalidPieces{"\x80",
                                   "\xBF",
                                   "\xC0\x80",
                                   "\xC1\xBF",
                                   "\xC2",
                                   "\xC2\xC2",
                                   "\xE0\x80\x80",
                                   "\xE0\x9F\xBF",
                                   "\xE3\x81",
                                   "\xED\xA0\x80",
                                   "\xED\xBF\xBF",
                                   "\xF0\x8F\xBF\xBF",
                                   "\xF4\x90\x80\x80",
                                   "\xF5\x80\x80\x80",
                                   "\xF8\x88\x80\x80\x80",
                                   "\xFF",
                                   "\xF0\x9F\x98",
                                   "\xE3\x80\x80\x80"};

} // namespace

// The fixed examples hold both the check and the reference decoder to known offsets; the large
// tests then rely on the reference for the expected result. The later tests turn to text that
// comes in pieces.
class TestCliUtf8 : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void everyEdgePatternAtEveryBlockPosition();
    void randomTexts();
    void longValidTexts();
    void unfinishedCharacters_data();
    void unfinishedCharacters();
    void checkedInPiecesAsWhole();
    void quotedInPiecesAsWhole();
    void streamStopsWhenTheSinkRefuses();
};

void TestCliUtf8::examples_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");

    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("ASCII") << QByteArray("abc\n") << -1;
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << -1;
    QTest::newRow("Japanese") << QByteArray("日本語のテキスト") << -1;
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << -1;
    QTest::newRow("stray continuation") << QByteArray("ab\x80") << 2;
    QTest::newRow("overlong") << QByteArray("\xC0\x80") << 0;
    QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80") << 1;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << 0;
    QTest::newRow("cut short: the offset is the sequence's start") << QByteArray("日本\xE8\xAA") << 6;
    // The literal is split because a hex escape takes in every hex digit after it, and the letter
    // a is one.
    QTest::newRow("cut short before ASCII") << QByteArray("\xE8\xAA"
                                                          "a")
                                            << 0;
}

void TestCliUtf8::examples()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QCOMPARE(indexOfInvalidUtf8(text), qsizetype(offset));
    QCOMPARE(referenceIndexOfInvalid(text), qsizetype(offset));
}

void TestCliUtf8::everyEdgePatternAtEveryBlockPosition()
{
    // Every sequence of one to four edge bytes, inside valid text that puts it before, across
    // and after the boundaries of the 64-byte blocks, and at the very end of the text. The text
    // after it is Japanese, or ASCII that fills whole blocks (which the check may pass over
    // without looking at the pairs of bytes).
    const QByteArray fillers[] = {QByteArray("日本語 text ").repeated(6), QByteArray(160, 'y'), QByteArray()};
    // These lie around the middle and the ends of the blocks: a four-byte pattern at 61 has its
    // last byte at 64, the first of the next block.
    const int positions[] = {0, 1, 29, 31, 32, 33, 60, 61, 62, 63, 64, 65, 127, 128};
    QByteArray text;
    qsizetype checked = 0;
    for (int length = 1; length <= 4; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= int(std::size(EdgeBytes));
        for (int n = 0; n < total; ++n) {
            QByteArray pattern;
            // n is read as a number in base 28, the count of edge bytes, lowest digit first, and
            // each digit picks one byte. With length 2, n = 29 has the digits 1 and 1 and gives 41
            // 41.
            for (int i = 0, rest = n; i < length; ++i, rest /= int(std::size(EdgeBytes)))
                pattern += char(EdgeBytes[rest % std::size(EdgeBytes)]);
            for (const int position : positions) {
                // ASCII up to the position, so that the pattern starts exactly there; followed
                // by enough text to fill its block, or at the very end.
                for (const QByteArray &filler : fillers) {
                    const bool atEnd = filler.isEmpty();
                    text = QByteArray(position, 'x') + pattern + filler;
                    // Computed for each text, since the fault may lie behind the pattern's start,
                    // and a lead byte at the pattern's end is cut short by the filler or by the
                    // end of the text.
                    const qsizetype expected = referenceIndexOfInvalid(text);
                    const qsizetype found = indexOfInvalidUtf8(text);
                    // A plain comparison, with the message built only on a mismatch, because this
                    // runs over 26 million times.
                    if (found != expected) {
                        QFAIL(qPrintable(QStringLiteral("pattern %1 at %2%3: found %4, expected %5")
                                             .arg(QString::fromLatin1(pattern.toHex(' ')))
                                             .arg(position)
                                             .arg(atEnd ? QStringLiteral(" at the end") : QString())
                                             .arg(found)
                                             .arg(expected)));
                    }
                    ++checked;
                }
            }
        }
    }
    // 637420 patterns, 14 positions and 3 fillers make 26771640 checks. The bound catches a list
    // or a loop that has been cut down.
    QVERIFY(checked > 25 * 1000 * 1000);
}

void TestCliUtf8::randomTexts()
{
    QRandomGenerator random(20261222);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        const int pieces = random.bounded(1, 200);
        // A third of the rounds, on average, have no bad piece; the others have exactly one, at an
        // index from 0 to pieces - 1.
        const int badAt = random.bounded(3) == 0 ? -1 : random.bounded(pieces);
        for (int i = 0; i < pieces; ++i) {
            if (i == badAt)
                text += InvalidPieces[random.bounded(InvalidPieces.size())];
            else if (random.bounded(4) == 0)
                text += QByteArray(random.bounded(1, 70), 'a');
            else
                text += ValidPieces[random.bounded(ValidPieces.size())];
        }
        const qsizetype expected = referenceIndexOfInvalid(text);
        if (indexOfInvalidUtf8(text) != expected)
            QFAIL(qPrintable(QStringLiteral("text %1: expected %2")
                                 .arg(QString::fromLatin1(text.toHex(' ')))
                                 .arg(expected)));
        // Holds the reference itself to the way the text was made. With a bad piece there is no
        // such check, as the offset of the fault depends on the piece.
        if (badAt < 0)
            QCOMPARE(expected, qsizetype(-1));
    }
}

void TestCliUtf8::longValidTexts()
{
    // A whole block of each kind of character, and a long text with one bad byte near its end.
    for (const QByteArray &piece : ValidPieces) {
        const QByteArray text = piece.repeated(1000);
        QCOMPARE(indexOfInvalidUtf8(text), qsizetype(-1));
        QCOMPARE(indexOfInvalidUtf8(text + "\xFF"), text.size());
        QCOMPARE(indexOfInvalidUtf8(text + "\xE3\x80"), text.size());
    }
}

void TestCliUtf8::unfinishedCharacters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("unfinished");

    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ASCII") << QByteArray("ab") << 0;
    QTest::newRow("a whole two-byte character") << QByteArray("a\xC3\xA9") << 0;
    QTest::newRow("a lead byte of two") << QByteArray("a\xC3") << 1;
    QTest::newRow("one byte of three") << QByteArray("a\xE6") << 1;
    QTest::newRow("two bytes of three") << QByteArray("a\xE6\x97") << 2;
    QTest::newRow("a whole three-byte character") << QByteArray("\xE6\x97\xA5") << 0;
    QTest::newRow("three bytes of four") << QByteArray("\xF0\x9F\x98") << 3;
    QTest::newRow("a whole four-byte character") << QByteArray("\xF0\x9F\x98\x80") << 0;
    // Without a lead byte nothing that comes later could complete these, so they are not held back
    // and the check can report them now.
    QTest::newRow("stray continuation bytes") << QByteArray("a\x80\x80") << 0;
    QTest::newRow("four continuation bytes") << QByteArray("\x80\x80\x80\x80") << 0;
    QTest::newRow("a lead byte after a whole character") << QByteArray("\xC3\xA9\xE6") << 1;
    // Held back although no byte can complete it; the check of the next piece starts with it and
    // reports it then.
    QTest::newRow("a lead byte that never starts a character") << QByteArray("a\xFF") << 1;
}

void TestCliUtf8::unfinishedCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(int, unfinished);
    QCOMPARE(unfinishedCharacterLength(text), qsizetype(unfinished));
}

void TestCliUtf8::checkedInPiecesAsWhole()
{
    // Random texts cut at every point, checked as the filter checks a pipe's input: up to the
    // unfinished character at the end of the first piece, then that character and the rest.
    QRandomGenerator random(20261225);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int pieces = random.bounded(1, 12);
        for (int i = 0; i < pieces; ++i) {
            text += random.bounded(8) == 0 ? InvalidPieces[random.bounded(InvalidPieces.size())]
                                           : ValidPieces[random.bounded(ValidPieces.size())];
        }
        const qsizetype expected = referenceIndexOfInvalid(text);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            const QByteArrayView first = QByteArrayView(text).first(cut);
            const qsizetype carried = unfinishedCharacterLength(first);
            // For 61 E6 97 A5 cut at 3, two bytes are carried and one is checked; the second check
            // then starts at E6 and sees the whole character.
            const qsizetype checkedFirst = cut - carried;
            // A fault found here is final, as its offset already counts from the start of the
            // text. Otherwise the rest is checked, and an offset found there is moved by
            // checkedFirst.
            qsizetype found = indexOfInvalidUtf8(first.first(checkedFirst));
            if (found < 0) {
                found = indexOfInvalidUtf8(QByteArrayView(text).sliced(checkedFirst));
                if (found >= 0)
                    found += checkedFirst;
            }
            if (found != expected)
                QFAIL(qPrintable(QStringLiteral("text %1 cut at %2: found %3, expected %4")
                                     .arg(QString::fromLatin1(text.toHex(' ')))
                                     .arg(cut)
                                     .arg(found)
                                     .arg(expected)));
        }
    }
}

void TestCliUtf8::quotedInPiecesAsWhole()
{
    // Lines, line ends of every kind and the blanks that packing removes, cut into pieces where
    // characters end, under every line form and both sets of line rules.
    const QByteArrayList parts{"a", "日本", " ", "\xE3\x80\x80", "\t", "\r", "\n", "\r\n", "😀", "<b>"};
    QRandomGenerator random(1225);
    int compared = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray text;
        const int count = random.bounded(0, 40);
        for (int i = 0; i < count; ++i)
            text += parts[random.bounded(parts.size())];

        QuoteOptions options;
        // The values 0 to 5 are cast to LineStyle, so a style added after them is left out until
        // this bound grows.
        options.Style = static_cast<LineStyle>(random.bounded(6));
        options.Mark = random.bounded(4) == 0 ? noneEntry() : QStringLiteral("＞");
        options.Line = random.bounded(2) == 0 ? noneEntry() : QStringLiteral("-=");
        options.LineWidth = qint16(random.bounded(-1, 4));
        options.SpaceWidth = qint16(random.bounded(0, 4));
        options.Decorate = random.bounded(3) == 0;
        options.Tags.TagB = {true, false, true};
        options.Tags.TagData[2] = QStringLiteral("#FF0000");
        options.LineEnd = random.bounded(2) == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        const LineBreakRules rules{random.bounded(2) == 0, random.bounded(2) == 0};
        const QByteArray whole = quoteUtf8Text(text, options, rules);

        QByteArray streamed;
        int sinkCalls = 0;
        Utf8QuoteStream stream(options, rules, [&](QByteArrayView piece) {
            streamed += piece;
            ++sinkCalls;
            return true;
        });
        for (qsizetype start = 0; start < text.size();) {
            // Pieces start at 0 to 5 bytes, so empty writes occur as well. The end then moves past
            // continuation bytes to keep characters whole: an end at 1 inside a three-byte
            // character moves to 3. A CR and its LF may still fall into two writes.
            qsizetype end = std::min(text.size(), start + random.bounded(0, 6));
            while (end < text.size() && (quint8(text[end]) & 0xC0) == 0x80)
                ++end;
            QVERIFY(stream.write(QByteArrayView(text).sliced(start, end - start)));
            start = end;
        }
        QVERIFY(stream.finish());
        if (streamed != whole)
            QFAIL(qPrintable(
                QStringLiteral("text %1, style %2: got %3, expected %4")
                    .arg(QString::fromUtf8(text.toHex(' ')))
                    .arg(int(options.Style))
                    .arg(QString::fromUtf8(streamed.toHex(' ')), QString::fromUtf8(whole.toHex(' ')))));
        // At most 39 short parts make a small quotation, which the stream has to gather into one
        // piece rather than call the sink for each write.
        QVERIFY(sinkCalls <= 1);
        ++compared;
    }
    QCOMPARE(compared, 4000);
}

void TestCliUtf8::streamStopsWhenTheSinkRefuses()
{
    // A quotation larger than one piece of output: the sink's refusal stops the stream at once.
    int calls = 0;
    Utf8QuoteStream stream(QuoteOptions{}, PosixTextFileRules, [&calls](QByteArrayView piece) {
        ++calls;
        // True only for an empty piece: the first piece with bytes in it is refused.
        return piece.isEmpty();
    });
    // 1001 bytes a line and up to 1000 lines make about a megabyte, in which the stream has to
    // reach its sink at least once, or the loop ends with accepted still true.
    const QByteArray line = QByteArray(1000, 'x') + '\n';
    bool accepted = true;
    for (int i = 0; i < 1000 && accepted; ++i)
        accepted = stream.write(line);
    QVERIFY(!accepted);
    // The refusal is remembered: finish() fails too, and calls stays at 1 because it does not go
    // back to the sink.
    QVERIFY(!stream.finish());
    QCOMPARE(calls, 1);
}

QTEST_GUILESS_MAIN(TestCliUtf8)
#include "tst_cliutf8.moc"
