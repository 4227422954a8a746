// Writes a benchmark text of the given size (bytes, default 100 MB) and shape to standard output:
//
//   pelko-sample-text [BYTES [SHAPE]]
//
// SHAPE is one of
//   mixed  the benchmarks' sample text: lines of mixed Japanese and ASCII (the default)
//   crlf   the same lines, ending with CR LF
//   ascii  lines of 20 to 120 ASCII characters
//   short  lines of 1 to 3 characters, Japanese and ASCII
//   long   lines of about a megabyte of mixed characters
// Every shape is valid UTF-8, ends with a line end and is exactly BYTES long (the last line is
// padded or cut short to make it so); the same arguments always give the same bytes.

#include "sampletext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool writeBytes(const char *data, std::size_t size)
{
    return std::fwrite(data, 1, size, stdout) == size;
}

// Lines from makeLine until size bytes are written; the last line is cut or padded with ASCII
// so that the text ends with lineEnd exactly at size.
template<typename MakeLine> bool writeLines(long long size, const std::string &lineEnd, MakeLine makeLine)
{
    std::string buffer;
    std::string line;
    long long written = 0;
    const long long room = size - static_cast<long long>(lineEnd.size());
    while (written < size) {
        line.clear();
        makeLine(line);
        if (written + static_cast<long long>(line.size() + lineEnd.size()) > size) {
            // The last line: whole characters up to the room left, then ASCII padding.
            const long long left = room - written;
            if (left < 0) {
                buffer.append(static_cast<std::size_t>(size - written), '\n');
                written = size;
                break;
            }
            std::size_t keep = std::min<std::size_t>(line.size(), static_cast<std::size_t>(left));
            while (keep > 0 && keep < line.size() && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80)
                --keep;
            line.resize(keep);
            line.append(static_cast<std::size_t>(left) - keep, 'a');
        }
        buffer += line;
        buffer += lineEnd;
        written += static_cast<long long>(line.size() + lineEnd.size());
        if (buffer.size() >= (1u << 20)) {
            if (!writeBytes(buffer.data(), buffer.size()))
                return false;
            buffer.clear();
        }
    }
    return writeBytes(buffer.data(), buffer.size());
}

const char *const Mixed[] = {"日本語の", "テキスト", "引用", "。", "、",     "Pelko", "quote", "the",
                             "text",     " ",        "　",   "😀",  "ＡＢＣ", "123",   "mail",  "返信"};

} // namespace

int main(int argc, char **argv)
{
    const long long size = argc > 1 ? std::atoll(argv[1]) : 100LL * 1000 * 1000;
    const std::string shape = argc > 2 ? argv[2] : "mixed";
    if (size < 0) {
        std::fprintf(stderr, "usage: pelko-sample-text [BYTES [mixed|crlf|ascii|short|long]]\n");
        return 2;
    }
    pelko::SampleRandom random(0x5348'4150'4554'4558u);
    bool ok = true;
    if (shape == "mixed" || shape == "crlf") {
        QByteArray text = pelko::sampleText(size);
        if (shape == "crlf") {
            // Each LF becomes CR LF; the text is cut back to its size at a line end.
            text.replace("\n", "\r\n");
            text.truncate(size);
            if (size > 0) {
                const qsizetype lastEnd = text.lastIndexOf("\r\n", size - 2);
                text.truncate(lastEnd < 0 ? 0 : lastEnd + 2);
                while (text.size() < size)
                    text += text.size() + 2 == size ? "\r\n" : text.size() + 1 == size ? "\n" : "a";
            }
        }
        ok = writeBytes(text.constData(), static_cast<std::size_t>(text.size()));
    } else if (shape == "ascii") {
        ok = writeLines(size, "\n", [&](std::string &line) {
            const std::uint32_t length = 20 + random.next(101);
            while (line.size() < length)
                line += random.next(6) == 0 ? ' ' : static_cast<char>('a' + random.next(26));
        });
    } else if (shape == "short") {
        ok = writeLines(size, "\n", [&](std::string &line) {
            const std::uint32_t characters = 1 + random.next(3);
            for (std::uint32_t i = 0; i < characters; ++i)
                line += random.next(2) == 0 ? std::string(1, static_cast<char>('a' + random.next(26))) : "あ";
        });
    } else if (shape == "long") {
        ok = writeLines(size, "\n", [&](std::string &line) {
            while (line.size() < 1000 * 1000)
                line += Mixed[random.next(std::size(Mixed))];
        });
    } else {
        std::fprintf(stderr, "pelko-sample-text: unknown shape \"%s\"\n", shape.c_str());
        return 2;
    }
    if (!ok || std::fflush(stdout) != 0) {
        std::perror("pelko-sample-text");
        return 1;
    }
    return 0;
}
