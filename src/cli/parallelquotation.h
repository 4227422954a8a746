#pragma once

#include "quoting/lineconversion.h"

#include <QByteArrayView>

namespace pelko {

// How many threads may check and quote at once: the CPUs this process may run on, at most 8.
int availableWorkers();

struct ParallelQuotationResult
{
    enum class Outcome {
        Done,
        Invalid,     // invalidAt is the offset of the first byte that is not valid UTF-8
        WriteFailed, // error is the errno of the write
        NoMemory,
        NoThreads, // no thread could be started; nothing was written
    };
    Outcome outcome = Outcome::Done;
    qsizetype invalidAt = -1;
    int error = 0;
    bool written = false; // something reached fd
};

// Checks text as UTF-8 and writes its quotation to fd, on up to workers threads at once: the
// text is cut just after LFs into pieces of 32 KiB to a mebibyte, which are checked and quoted
// on their own and written strictly in their order, a fixed number of them held at a time. Long
// lines are written from text itself, which must stay mapped and unchanged meanwhile: where its
// pages are gone (a mapped file shortened), the write fails with EFAULT.
//
// With checkFirst, the whole text is checked before the first byte is written, and nothing is
// written when it is invalid. Without it, each piece is checked just before it is quoted and
// the quotation stops at the first invalid piece, with the pieces before it written: for an
// output that can take them back or keeps nothing.
ParallelQuotationResult quoteInParallel(QByteArrayView text, const QuoteOptions &options,
                                        LineBreakRules rules, int fd, int workers, bool checkFirst);

} // namespace pelko
