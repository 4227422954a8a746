// Writes the benchmarks' sample text of the given size (bytes, default 100 MB) to standard output.

#include "sampletext.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const long long size = argc > 1 ? std::atoll(argv[1]) : 100LL * 1000 * 1000;
    if (size < 0) {
        std::fprintf(stderr, "usage: pelko-sample-text [BYTES]\n");
        return 2;
    }
    const QByteArray text = pelko::sampleText(size);
    if (std::fwrite(text.constData(), 1, text.size(), stdout) != std::size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        std::perror("pelko-sample-text");
        return 1;
    }
    return 0;
}
