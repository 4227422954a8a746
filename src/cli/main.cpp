// pelko-quote: quotes its files or standard input onto standard output with Pelko's quoting
// engine.
//
// No QCoreApplication is created: the filter needs no event loop, starts faster without one,
// and Qt would otherwise warn on standard error under a non-UTF-8 locale. Arguments are taken
// as UTF-8 whatever the locale says.

#include "cli/filteroptions.h"
#include "cli/inputfiles.h"
#include "cli/parallelquotation.h"
#include "cli/standardstreams.h"
#include "commandline/optionparser.h"
#include "quoting/lineconversion.h"
#include "quoting/utf8.h"
#include "settings/settingsstore.h"
#include "version.h"

#include <QStringDecoder>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Refused: a usage error, or input that is not valid UTF-8; nothing is written then.
enum ExitStatus { Success = 0, IoFailure = 1, Refused = 2 };

void report(const QString &message)
{
    // Nothing is left to do when standard error fails too.
    (void)writeAll(STDERR_FILENO, (u"pelko-quote: "_s + message + u'\n').toUtf8());
}

int usageError(const QString &message)
{
    (void)writeAll(STDERR_FILENO, usageErrorText(u"pelko-quote"_s, message).toUtf8());
    return Refused;
}

// The files that make up the input, for messages that name where it failed.
QList<InputPart> inputParts{{u"standard input"_s, 0}};

QString inputName()
{
    return inputParts.size() == 1 ? inputParts.first().name : u"the joined files"_s;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int writeFailure(int error)
{
    report(u"cannot write standard output: "_s + systemError(error));
    return IoFailure;
}

// A failing close can be the first report of a failed write, for example on a network file
// system; a standard output that was never open is no failure when nothing was written.
int closeStandardOutput()
{
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && errno != EBADF)
        return writeFailure(errno);
    return Success;
}

// Standard input is mapped when it is a regular file; a file that another program shortens
// meanwhile makes the missing pages fault. The quotation is then incomplete: what was written of
// it on an output that can take it back is cut off again, and the filter says so and fails.
volatile sig_atomic_t busErrorRetracts = 0;
OutputStart busErrorStart;
char busErrorMessage[1024] =
    "pelko-quote: cannot read standard input: the file was shortened while being read\n";

void retractOnBusError(const OutputStart &start)
{
    busErrorStart = start;
    busErrorRetracts = 1;
}

extern "C" void onBusError(int)
{
    if (busErrorRetracts) // both calls are safe in a signal handler
        (void)!(::ftruncate(STDOUT_FILENO, busErrorStart.size) == 0 &&
                ::lseek(STDOUT_FILENO, busErrorStart.offset, SEEK_SET) >= 0);
    (void)!::write(STDERR_FILENO, busErrorMessage, std::strlen(busErrorMessage));
    ::_exit(IoFailure);
}

int writeText(const QString &text)
{
    if (const int error = writeAll(STDOUT_FILENO, text.toUtf8()))
        return writeFailure(error);
    return closeStandardOutput();
}

// Input read from a pipe is held whole up to this size when the quotation must wait for the
// whole input to be checked. Beyond it, the quotation is kept in a temporary file until the last
// byte has been checked, so that input that is not valid UTF-8 still writes nothing, and memory
// stays bounded whatever the size of the input. Where standard output can take writes back (a
// file that only grows) or keeps nothing (/dev/null), the quotation goes straight there a piece
// at a time instead.
constexpr qsizetype InputHeldWhole = 16 * 1024 * 1024;
// Input that is not held whole is read, checked and quoted this much at a time: small enough that
// each piece is still in the processor's cache when it is checked, quoted and written, which
// brings a long pipe through in about two thirds of the time that pieces of a megabyte take.
constexpr qsizetype InputPiece = 64 * 1024;
constexpr qsizetype WrittenInBackgroundFrom = 4 * 1024 * 1024;
constexpr qsizetype WrittenInBackgroundAfter = 16 * 1024 * 1024;

int invalidInput(qsizetype at)
{
    const InputPlace place = placeOfByte(inputParts, at);
    report(u"%1 is not valid UTF-8 at byte %2"_s.arg(place.name).arg(place.offset));
    return Refused;
}

int readFailure(int error)
{
    report(u"cannot read %1: %2"_s.arg(inputName(), systemError(error)));
    return IoFailure;
}

int notEnoughMemory()
{
    // The pieces around the lines (a long rule text repeated many times, say) are built
    // before anything is written, so standard output is still empty.
    report(u"not enough memory for the quotation"_s);
    return IoFailure;
}

// Where the quotation of input read a piece at a time goes before the whole input has proved
// valid: a temporary file, or standard output itself when what is written there can be taken
// back or is kept nowhere.
struct PieceRoute
{
    bool straight = false;
    std::optional<OutputStart> start; // where to cut standard output back to, when straight
};

PieceRoute pieceRoute()
{
    if (std::optional<OutputStart> start = retractableStart(STDOUT_FILENO))
        return {true, start};
    return {discardsWrites(STDOUT_FILENO), std::nullopt};
}

// Large texts held whole are checked and quoted on several threads, a piece each, unless
// the threads cost more than they save.
constexpr qsizetype QuotedInParallelFrom = 4 * 1024 * 1024;

// Cuts standard output back to where the quotation began, where it can be; the status to
// exit with.
int withdrawn(const PieceRoute &route, bool written, int status)
{
    if (route.start && written) {
        if (const int error = retract(STDOUT_FILENO, *route.start)) {
            report(u"cannot remove the quotation begun on standard output: "_s + systemError(error));
            return IoFailure;
        }
    }
    return status;
}

// Nothing when no thread could be started: nothing was written then, and the text is still
// to be quoted.
std::optional<int> quoteWholeInParallel(QByteArrayView text, const QuoteOptions &options,
                                        const PieceRoute &route)
{
    if (text.size() < QuotedInParallelFrom)
        return std::nullopt;
    const int workers = availableWorkers();
    if (workers < 2)
        return std::nullopt;
    // Where standard output can take back what was written or keeps nothing, each piece is
    // checked just before it is quoted; elsewhere the whole text is checked before the first
    // byte goes out.
    const ParallelQuotationResult result =
        quoteInParallel(text, options, PosixTextFileRules, STDOUT_FILENO, workers, !route.straight);
    using Outcome = ParallelQuotationResult::Outcome;
    switch (result.outcome) {
    case Outcome::Done:
        return closeStandardOutput();
    case Outcome::NoThreads:
        return std::nullopt;
    case Outcome::Invalid:
        return withdrawn(route, result.written, invalidInput(result.invalidAt));
    case Outcome::NoMemory:
        return withdrawn(route, result.written, notEnoughMemory());
    case Outcome::WriteFailed:
        break;
    }
    // Long lines are written straight from the mapped input: a file shortened meanwhile makes
    // the write fail on the missing pages instead of raising SIGBUS when they are read.
    if (result.error == EFAULT)
        std::raise(SIGBUS);
    return writeFailure(result.error);
}

int quoteWhole(const StandardInput &input, const QuoteOptions &options, const PieceRoute &route)
{
    if (input.error())
        return readFailure(input.error());
    if (const std::optional<int> status = quoteWholeInParallel(input.bytes(), options, route))
        return *status;
    if (const qsizetype bad = indexOfInvalidUtf8(input.bytes()); bad >= 0)
        return invalidInput(bad);

    int writeError = 0;
    bool written = false;
    try {
        // Writing into the page cache costs about as much as quoting: a thread of its own does
        // it while quoting goes on, unless the text is too short for that to pay.
        std::unique_ptr<BackgroundWriter> writer;
        if (input.bytes().size() >= WrittenInBackgroundFrom && !discardsWrites(STDOUT_FILENO))
            writer = std::make_unique<BackgroundWriter>(STDOUT_FILENO);
        written = quoteUtf8Text(input.bytes(), options, PosixTextFileRules,
                                [&writeError, &writer](QByteArrayView piece) {
                                    if (!writer) {
                                        writeError = writeAll(STDOUT_FILENO, piece);
                                        return writeError == 0;
                                    }
                                    if (writer->write(piece))
                                        return true;
                                    writeError = writer->finish();
                                    return false;
                                });
        if (written && writer) {
            writeError = writer->finish();
            written = writeError == 0;
        }
    } catch (const std::bad_alloc &) {
        return notEnoughMemory();
    }
    if (!written)
        return writeFailure(writeError);
    return closeStandardOutput();
}

// Checks and quotes the input a piece at a time. Through a temporary file, the quotation is
// copied to standard output once the whole input has proved valid; without one, the rest of
// the input is read into memory instead. Written straight to standard output, it is cut off
// again when the input proves invalid or cannot be read to its end.
int quoteInPieces(StandardInput &input, const QuoteOptions &options, const PieceRoute &route)
{
    QString folder;
    const int target = route.straight ? STDOUT_FILENO : openUnlinkedTemporaryFile(&folder);
    if (target < 0) {
        input.readRest(STDIN_FILENO);
        return quoteWhole(input, options, route);
    }
    auto targetFailure = [&route, &folder](int error) -> int {
        if (route.straight)
            return writeFailure(error);
        report(u"cannot keep the quotation in a temporary file in %1: %2"_s.arg(folder, systemError(error)));
        return IoFailure;
    };

    int targetError = 0;
    qsizetype writtenDirectly = 0; // before a thread of its own takes over the writing
    std::unique_ptr<BackgroundWriter> writer;
    std::unique_ptr<Utf8QuoteStream> stream;
    try {
        // Nothing is worth a thread where whatever is written is gone at once. Elsewhere a
        // thread of its own writes once the quotation is long enough to make up for starting
        // it and for the copy it takes; before that, and if none can be had, the pieces are
        // written as they come.
        const bool writeInBackground = !route.straight || route.start;
        stream = std::make_unique<Utf8QuoteStream>(
            options, PosixTextFileRules,
            [&writer, &targetError, &writtenDirectly, writeInBackground, target](QByteArrayView piece) {
                if (!writer && writeInBackground && writtenDirectly >= WrittenInBackgroundAfter) {
                    try {
                        writer = std::make_unique<BackgroundWriter>(target);
                    } catch (const std::bad_alloc &) {
                    }
                }
                if (!writer) {
                    writtenDirectly += piece.size();
                    targetError = writeAll(target, piece);
                    return targetError == 0;
                }
                if (writer->write(piece))
                    return true;
                targetError = writer->finish();
                return false;
            });
    } catch (const std::bad_alloc &) {
        return notEnoughMemory();
    }

    // The input is refused or could not be read whole: what went to standard output is cut off
    // again, once every piece handed to the writer has reached it.
    auto withdraw = [&](int status) -> int {
        stream.reset();
        writer.reset();
        if (route.start) {
            if (const int error = retract(STDOUT_FILENO, *route.start)) {
                report(u"cannot remove the quotation begun on standard output: "_s + systemError(error));
                return IoFailure;
            }
        }
        return status;
    };

    // Hands on the whole characters of text and returns how many bytes at its end start a
    // character that the next piece finishes; -1 after a failure, which is reported.
    qsizetype checked = 0; // bytes of input found valid so far
    int status = Success;
    auto take = [&](QByteArrayView text, bool last) -> qsizetype {
        const qsizetype unfinished = last ? 0 : unfinishedCharacterLength(text);
        const QByteArrayView whole = text.first(text.size() - unfinished);
        if (const qsizetype bad = indexOfInvalidUtf8(whole); bad >= 0) {
            status = withdraw(invalidInput(checked + bad));
            return -1;
        }
        checked += whole.size();
        if (!stream->write(whole)) {
            status = targetFailure(targetError);
            return -1;
        }
        return unfinished;
    };

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[InputPiece + 4]);
    if (!buffer)
        return notEnoughMemory();
    // What is held already goes a piece at a time too, so that each piece is checked and
    // quoted while it is in the processor's cache.
    QByteArrayView held = input.bytes();
    qsizetype carried = 0;
    for (;;) {
        const QByteArrayView piece = held.first(std::min(held.size(), InputPiece));
        const bool lastHeld = piece.size() == held.size();
        carried = take(piece, lastHeld && input.atEnd());
        if (carried < 0)
            return status;
        held = held.sliced(piece.size() - carried);
        if (lastHeld)
            break;
    }
    std::memcpy(buffer.get(), held.data(), size_t(carried));
    const bool readOn = !input.atEnd();
    input.release();
    while (readOn) {
        const qsizetype count = readFully(STDIN_FILENO, buffer.get() + carried, InputPiece);
        if (count < 0)
            return withdraw(readFailure(errno));
        // A short piece ends where the input ends. A terminal goes on after an end of input
        // (^D), so the filter must not read past the first end it sees.
        const bool last = count < InputPiece;
        const qsizetype filled = carried + count;
        carried = take(QByteArrayView(buffer.get(), filled), last);
        if (carried < 0)
            return status;
        if (last)
            break;
        std::memmove(buffer.get(), buffer.get() + filled - carried, size_t(carried));
    }
    if (!stream->finish())
        return targetFailure(targetError);
    if (const int error = writer ? writer->finish() : 0)
        return targetFailure(error);
    stream.reset();
    writer.reset();
    buffer.reset();
    if (route.straight)
        return closeStandardOutput();

    bool readFailed = false;
    if (const int error = copyFileTo(target, STDOUT_FILENO, &readFailed))
        return readFailed ? targetFailure(error) : writeFailure(error);
    ::close(target);
    return closeStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    // SIGPIPE keeps the action the program was started with: by default a reader that goes
    // away ("pelko-quote < file | head") ends the filter quietly, with the status a shell
    // expects of it, as it ends every other filter. Where it was ignored, the write fails
    // with EPIPE and that is reported like any other write error.

    // The threads that quote a large file allocate little; an arena of the allocator's own for
    // each of them would cost more to set up and tear down than they ever allocate.
    (void)mallopt(M_ARENA_MAX, 1);

    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (const qsizetype bad = indexOfInvalidUtf8(argument); bad >= 0)
            return usageError(u"argument %1 is not valid UTF-8 at byte %2"_s.arg(i).arg(bad));
        // QString::fromUtf8() would drop a leading U+FEFF as a byte-order mark; in an argument it
        // is part of the value.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        arguments.append(decoder.decode(argument));
    }

    const ParsedArguments parsed = parseFilterArguments(arguments);
    if (!parsed.error.isEmpty())
        return usageError(parsed.error);
    switch (parsed.arguments.action) {
    case FilterArguments::Action::Help:
        return writeText(filterHelpText(SettingsStore::defaultFileName(), helpLanguageFromEnvironment()));
    case FilterArguments::Action::Version:
        return writeText(u"pelko-quote " PELKO_VERSION "\n"_s);
    case FilterArguments::Action::Quote:
        break;
    }

    QuoteOptions options;
    {
        // The filter leaves the user's settings exactly as they are.
        const std::unique_ptr<SettingsStore> store =
            SettingsStore::openReadOnly(SettingsStore::defaultFileName());
        if (const QString problem = store->readProblem(); !problem.isEmpty())
            report(u"cannot read the settings file %1: %2; using the default settings"_s.arg(
                store->fileName(), problem));
        ResolvedOptions resolved = resolveQuoteOptions(parsed.arguments, *store);
        for (const QString &warning : std::as_const(resolved.warnings))
            report(warning);
        options = std::move(resolved.options);
    }

    // Every file is opened, and several are read whole, before anything is written.
    const InputFiles files = openInputFiles(parsed.arguments.files);
    if (!files.error.isEmpty()) {
        report(files.error);
        return IoFailure;
    }
    inputParts = files.parts;
    const QByteArray busError =
        (u"pelko-quote: cannot read %1: the file was shortened while being read\n"_s.arg(inputName()))
            .toUtf8()
            .left(sizeof busErrorMessage - 1);
    std::memcpy(busErrorMessage, busError.constData(), size_t(busError.size()));
    busErrorMessage[busError.size()] = '\0';

    std::signal(SIGBUS, onBusError);
    const PieceRoute route = pieceRoute();
    if (route.start)
        retractOnBusError(*route.start);
    // A large file that is quoted on several threads is brought into memory by them.
    StandardInput input(STDIN_FILENO, route.straight ? InputPiece : InputHeldWhole,
                        availableWorkers() >= 2 ? QuotedInParallelFrom : -1);
    if (!input.error() && !input.atEnd())
        return quoteInPieces(input, options, route);
    return quoteWhole(input, options, route);
}
