// Runs one command once and prints how long it took and how much memory it used, for
// bench/compare-filters.sh:
//
//   pelko-run-command [--pipe] [--sample] INPUT OUTPUT COMMAND [ARGUMENT]...
//
// Standard input is the file INPUT, or with --pipe a pipe that cat(1) fills from INPUT, as in
// "cat INPUT | COMMAND". Standard output is the file OUTPUT (created or emptied), which may be
// /dev/null. Prints one line:
//
//   MICROSECONDS PEAK_RSS_KB PEAK_ANON_KB STATUS
//
// The time runs from just before the command starts until it has ended; the peak resident size
// is the kernel's (getrusage), pages of a mapped file included. The peak of anonymous memory is
// sampled from /proc/PID/status every 100 microseconds with --sample (0 without it, which keeps
// the sampling from taking time from the command); a phase shorter than that can be missed.
// STATUS is the exit status, or 128 + the signal that ended the command.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "pelko-run-command: %s: %s\n", what, std::strerror(errno));
    std::exit(125);
}

long anonymousKilobytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "RssAnon:", 8) == 0) {
            kilobytes = std::strtol(line + 8, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return kilobytes;
}

} // namespace

int main(int argc, char **argv)
{
    bool pipeInput = false;
    bool sample = false;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--pipe") == 0)
            pipeInput = true;
        else if (std::strcmp(argv[first], "--sample") == 0)
            sample = true;
        else
            break;
    }
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: pelko-run-command [--pipe] [--sample] INPUT OUTPUT COMMAND [ARGUMENT]...\n");
        return 125;
    }
    const char *input = argv[first];
    const char *output = argv[first + 1];
    char **command = argv + first + 2;

    const int in = open(input, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(input);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        fail(output);

    int ends[2] = {-1, -1};
    pid_t feeder = -1;
    if (pipeInput) {
        if (pipe2(ends, O_CLOEXEC) != 0)
            fail("pipe");
        feeder = fork();
        if (feeder < 0)
            fail("fork");
        if (feeder == 0) {
            dup2(in, STDIN_FILENO);
            dup2(ends[1], STDOUT_FILENO);
            execlp("cat", "cat", static_cast<char *>(nullptr));
            _exit(126);
        }
        close(ends[1]);
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        dup2(pipeInput ? ends[0] : in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execvp(command[0], command);
        std::fprintf(stderr, "pelko-run-command: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    if (pipeInput)
        close(ends[0]);

    long peakAnonymous = 0;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = wait4(child, &status, sample ? WNOHANG : 0, &usage);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            fail("wait4");
        if (sample) {
            peakAnonymous = std::max(peakAnonymous, anonymousKilobytes(child));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    const auto end = std::chrono::steady_clock::now();
    if (feeder > 0) {
        kill(feeder, SIGTERM); // when the command ended before reading everything
        waitpid(feeder, nullptr, 0);
    }

    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf(
        "%lld %ld %ld %d\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(end - start).count()),
        usage.ru_maxrss, peakAnonymous, exitStatus);
    return 0;
}
