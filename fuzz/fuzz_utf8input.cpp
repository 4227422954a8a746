// pelko-quote's input handling on any bytes: standard input is read whole, from a pipe and from
// a regular file, and checked for UTF-8. The fast validator must find the same first bad byte
// as a decoder written straight from the table of well-formed byte sequences, from every
// starting point, since its vector path depends on where blocks of 64 bytes fall, and when the
// text is checked in two pieces cut anywhere.

#include "cli/standardstreams.h"
#include "fuzzinput.h"
#include "quoting/utf8.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

using namespace pelko;
using namespace pelko::fuzz;

namespace {

// The length of the well-formed sequence at bytes[at], or 0 when none starts there.
qsizetype referenceSequenceLength(QByteArrayView bytes, qsizetype at)
{
    auto byte = [&](qsizetype i) { return at + i < bytes.size() ? int(quint8(bytes[at + i])) : -1; };
    auto within = [](int b, int low, int high) { return b >= low && b <= high; };
    const int b0 = byte(0);
    if (b0 <= 0x7F)
        return 1;
    if (within(b0, 0xC2, 0xDF))
        return within(byte(1), 0x80, 0xBF) ? 2 : 0;
    int low = 0x80, high = 0xBF;
    if (b0 == 0xE0)
        low = 0xA0;
    else if (b0 == 0xED)
        high = 0x9F;
    else if (b0 == 0xF0)
        low = 0x90;
    else if (b0 == 0xF4)
        high = 0x8F;
    if (within(b0, 0xE0, 0xEF))
        return within(byte(1), low, high) && within(byte(2), 0x80, 0xBF) ? 3 : 0;
    if (within(b0, 0xF0, 0xF4))
        return within(byte(1), low, high) && within(byte(2), 0x80, 0xBF) && within(byte(3), 0x80, 0xBF) ? 4
                                                                                                        : 0;
    return 0;
}

qsizetype referenceIndexOfInvalid(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = referenceSequenceLength(bytes, at);
        if (length == 0)
            return at;
        at += length;
    }
    return -1;
}

QTemporaryDir &workFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pelko-fuzz-utf8input-XXXXXX"));
    if (!folder.isValid())
        fail("cannot create a temporary folder");
    return folder;
}

// What StandardInput delivers, kept beyond its lifetime.
struct ReadResult
{
    QByteArray data;
    int error = 0;
};

ReadResult readAll(int fd)
{
    const StandardInput input(fd);
    return {input.bytes().toByteArray(), input.error()};
}

ReadResult readThroughPipe(QByteArrayView bytes)
{
    // The fuzz inputs are shorter than a pipe's buffer, so one write never blocks.
    int ends[2];
    if (pipe(ends) != 0)
        fail("cannot create a pipe");
    if (writeAll(ends[1], bytes) != 0)
        fail("cannot write to the pipe");
    close(ends[1]);
    ReadResult result = readAll(ends[0]);
    close(ends[0]);
    return result;
}

ReadResult readThroughFile(QByteArrayView bytes, qsizetype skip)
{
    const QByteArray path = workFolder().filePath(QStringLiteral("input")).toLocal8Bit();
    const int out = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || writeAll(out, bytes) != 0)
        fail("cannot write the input file");
    close(out);
    // Standard input may be a file that its owner has partly read already.
    const int in = open(path.constData(), O_RDONLY);
    if (in < 0 || lseek(in, skip, SEEK_SET) != skip)
        fail("cannot open the input file");
    ReadResult result = readAll(in);
    close(in);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const qsizetype bad = indexOfInvalidUtf8(bytes);
    check(bad == referenceIndexOfInvalid(bytes), "indexOfInvalidUtf8 finds the first bad byte");
    // Decoded with a leading byte order mark kept: QString::fromUtf8 drops it, while the filter
    // passes every byte of valid input through as it is.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    check(bad < 0 || QString(decoder(bytes.first(bad))).toUtf8() == bytes.first(bad),
          "the text before the first bad byte decodes and encodes unchanged");
    for (qsizetype from = 1; from < bytes.size() && from <= 64; ++from) {
        const QByteArrayView tail = bytes.sliced(from);
        check(indexOfInvalidUtf8(tail) == referenceIndexOfInvalid(tail),
              "indexOfInvalidUtf8 finds the first bad byte from any start");
    }

    // Input that arrives in pieces is checked up to the character the first piece leaves
    // unfinished, then from there on: the first bad byte must be the same.
    for (qsizetype cut = 0; cut <= bytes.size() && cut <= 8; ++cut) {
        const qsizetype at = bytes.size() - cut;
        const qsizetype checkedFirst = at - unfinishedCharacterLength(bytes.first(at));
        check(checkedFirst >= at - 3, "at most three bytes are left unfinished");
        qsizetype found = indexOfInvalidUtf8(bytes.first(checkedFirst));
        if (found < 0) {
            found = indexOfInvalidUtf8(bytes.sliced(checkedFirst));
            found = found < 0 ? -1 : found + checkedFirst;
        }
        check(found == bad, "checking in two pieces finds the first bad byte");
    }

    const ReadResult piped = readThroughPipe(bytes);
    check(piped.error == 0 && piped.data == bytes, "standard input holds what a pipe delivers");
    const qsizetype skip = size > 0 ? data[0] % (qsizetype(size) + 1) : 0;
    const ReadResult filed = readThroughFile(bytes, skip);
    check(filed.error == 0 && filed.data == bytes.sliced(skip), "standard input holds the rest of a file");
    return 0;
}
