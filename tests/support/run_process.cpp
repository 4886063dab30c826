/*
 * Starts a child process with chosen descriptors, environment and limits, gathers its standard
 * output and error, and reports how it ended. Both public entry points hand run_child a function
 * to call in the child: run_process passes one that execs the program, run_in_child one that runs
 * a C++ function in the forked copy. The child calls set_up_child first, so redirections and
 * limits are in force when that function starts. The parent reads both pipes until they end or
 * time runs out, then reaps the child.
 */
#include "support/run_process.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orbpos_test {
namespace {

// The descriptor on which the measuring program reports the peak.
constexpr int peak_report_fd = 3;

long since_ms(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

// Splits the variable at spaces alone, with no quoting; runs of spaces give no empty words.
// "valgrind  -q" gives {"valgrind", "-q"}; an unset or empty variable gives no words.
std::vector<std::string> wrapper_words() {
    std::vector<std::string> words;
    const char* wrapper = std::getenv("ORBPOS_TEST_WRAPPER");
    std::string word;
    for (const char* c = wrapper != nullptr ? wrapper : ""; *c != '\0'; ++c) {
        if (*c == ' ') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

void set_up_child(const ProcessSetup& setup, int out_fd, int err_fd, int broken_fd) {
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    switch (setup.stdout_target) {
    case StdoutTarget::pipe:
        dup2(out_fd, 1);
        break;
    case StdoutTarget::dev_full:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
    case StdoutTarget::closed:
        close(1);
        break;
    // run_child closed the read end before the fork, so a write here raises SIGPIPE, or fails with
    // EPIPE when the signal is ignored. An ignored signal stays ignored across the exec.
    case StdoutTarget::broken_pipe:
        dup2(broken_fd, 1);
        break;
    }
    dup2(err_fd, 2);
    (void)signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    // _exit, not exit: the child holds a copy of the parent's stdio buffers, which exit would
    // write out a second time.
    if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) {
        _exit(127);
    }
    unsetenv("ASTRPATH");
    unsetenv("ORBPOS_KERNEL"); // a test names its kernel in extra_env
    if (setup.has_astrpath) {
        setenv("ASTRPATH", setup.astrpath.c_str(), 1);
    }
    // putenv keeps the pointer, not a copy, so the strings must outlive the call; setup does.
    // Coming after the lines above, an entry here overrides what they did to the same name.
    for (const std::string& entry : setup.extra_env) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    // The limit lasts across the exec, so under a wrapper it binds the wrapper too.
    if (setup.address_space_limit_bytes > 0) {
        const rlimit limit = {static_cast<rlim_t>(setup.address_space_limit_bytes),
                              static_cast<rlim_t>(setup.address_space_limit_bytes)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(127);
        }
    }
}

// Execs the wrapper's words, then the program, then its arguments: with the wrapper "valgrind -q"
// and the argument "x", argv is valgrind, -q, program, x. The exec returns only on failure, which
// the parent sees as status 127.
[[noreturn]] void exec_program(const std::string& program, const ProcessSetup& setup) {
    std::vector<std::string> words = wrapper_words();
    words.push_back(program);
    words.insert(words.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // Pointers are taken once words is complete, since a later insertion could move the strings.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

ProcessResult run_child(const std::function<void()>& in_child, const ProcessSetup& setup);

// Whether the process has a handler for SIGINT, from the SigCgt mask of
// /proc/PID/status.
bool catches_sigint(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr) {
        return false;
    }
    char line[256];
    unsigned long long caught = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "SigCgt:", 7) == 0) {
            caught = std::strtoull(line + 7, nullptr, 16);
            break;
        }
    }
    (void)std::fclose(status);
    // Bit n - 1 of the mask stands for signal n: SIGINT is 2, so a mask of 2 means that it is
    // caught.
    return (caught & (1ULL << (SIGINT - 1))) != 0;
}

} // namespace

bool under_wrapper() {
    return !wrapper_words().empty();
}

ProcessResult run_process(const std::string& program, const ProcessSetup& setup) {
    if (!setup.measure_peak_memory) {
        ProcessResult result = run_child([&] { exec_program(program, setup); }, setup);
        result.peak_rss_kib = 0; // the test process's pages from before the exec count in it
        return result;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    ProcessSetup measured = setup;
    // The second insertion lands before the first, so the measuring program gets "3", the program,
    // then the program's own arguments. A wrapper goes around the measuring program.
    measured.args.insert(measured.args.begin(), program);
    measured.args.insert(measured.args.begin(), std::to_string(peak_report_fd));
    ProcessResult result = run_child(
        [&] {
            // dup2 leaves the copy open across the exec.
            if (dup2(report[1], peak_report_fd) < 0) {
                _exit(127);
            }
            exec_program(ORBPOS_PEAK_MEMORY_BINARY, measured);
        },
        measured);
    // The parent's own write end must go before the read, or a child that reported nothing would
    // leave the read waiting for ever. The child has been reaped by now, and its report waits in
    // the pipe.
    close(report[1]);
    char text[32] = {};
    const ssize_t got = read(report[0], text, sizeof text - 1);
    close(report[0]);
    result.peak_rss_kib = got > 0 ? std::strtol(text, nullptr, 10) : -1;
    return result;
}

ProcessResult run_in_child(const std::function<int()>& body, const ProcessSetup& setup) {
    return run_child(
        [&] {
            // The exit status carries the low 8 bits alone, so a body returning 256 is seen as 0.
            // _exit does not flush stdio, hence the flush before it.
            const int status = body();
            (void)std::fflush(stdout);
            _exit(status);
        },
        setup);
}

namespace {

ProcessResult run_child(const std::function<void()>& in_child, const ProcessSetup& setup) {
    int out_pipe[2];
    int err_pipe[2];
    int broken_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
        pipe2(broken_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    close(broken_pipe[0]); // nobody will ever read this one
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        set_up_child(setup, out_pipe[1], err_pipe[1], broken_pipe[1]);
        in_child();
        _exit(127);
    }
    // While the parent held a write end, its reads would never come to the end of the pipe.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(broken_pipe[1]);

    ProcessResult result;
    bool interrupted = false;
    long handler_seen_ms = -1;
    long interrupted_at_ms = -1;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0) {
        const long elapsed = since_ms(start);
        if (elapsed >= setup.timeout_ms) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        int wait_ms = static_cast<int>(setup.timeout_ms - elapsed);
        // The delay counts from the turn that first sees a SIGINT handler, whichever signal is to
        // be sent. With a delay of 50 and the handler seen at 30 ms, the signal goes out on the
        // first turn at 80 ms or later.
        if (setup.interrupt_after_ms >= 0 && !interrupted) {
            if (handler_seen_ms < 0 && catches_sigint(child)) {
                handler_seen_ms = elapsed;
            }
            if (handler_seen_ms >= 0 && elapsed - handler_seen_ms >= setup.interrupt_after_ms) {
                kill(child, setup.interrupt_signal);
                interrupted = true;
                interrupted_at_ms = elapsed;
            } else {
                wait_ms = std::min(wait_ms, 5); // look again soon
            }
        }
        if (poll(fds, 2, wait_ms) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll skips a descriptor of -1, which marks a finished pipe. POLLHUP can come without
            // POLLIN when the writer has gone; the read then returns 0 and the pipe is closed
            // below.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    // Pipes are still open here after a timeout or a failed poll; what was read before that stays
    // in the result.
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int wait_status = 0;
    struct rusage usage = {};
    // wait4 also gives the resource use of this one child, where getrusage would mix in the other
    // children already reaped.
    wait4(child, &wait_status, 0, &usage);
    result.elapsed_ms = since_ms(start);
    if (interrupted_at_ms >= 0) {
        result.after_interrupt_ms = result.elapsed_ms - interrupted_at_ms;
    }
    result.peak_rss_kib = usage.ru_maxrss;
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
    }
    return result;
}

} // namespace

} // namespace orbpos_test
