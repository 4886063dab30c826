/*
 * Runs a program whose output pipe is left unread until it is nearly full, sends it signals while
 * its writing is held up, then drains the pipe and collects the exit status. The child redirects
 * its descriptors and execs; the parent watches the pipe's fill without taking bytes from it, and
 * signals only once the threshold is reached. Standard error goes to a file in the test's
 * directory, so it needs no reader and is read after the child has been reaped.
 */
#include "support/unread_pipe.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orbpos_test {
namespace {

// Pending signals of the same kind merge into one, so a pause gives the program time to take each
// before the next.
constexpr auto between_signals = std::chrono::milliseconds(100);

[[noreturn]] void exec_with_pipe(const std::string& program, const std::vector<std::string>& args,
                                 const TempDir& dir,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 int out_fd) {
    // The directory changes first, so a relative program path is looked up from dir; execv does
    // not search PATH.
    if (chdir(dir.path().c_str()) != 0) {
        _exit(127);
    }
    for (const auto& [name, value] : env) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits until the pipe holds `bytes` unread, or the child has ended.
bool wait_for_unread(int read_fd, pid_t child, int bytes, std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        int unread = 0;
        // FIONREAD counts the waiting bytes and leaves them in the pipe, so the writer stays
        // blocked.
        if (ioctl(read_fd, FIONREAD, &unread) == 0 && unread >= bytes) {
            return true;
        }
        siginfo_t ended = {};
        // WNOWAIT leaves the ended child for the caller's waitpid to reap. While the child still
        // runs, WNOHANG makes the call succeed with si_pid 0.
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reads the pipe to its end.
bool read_all(int read_fd, std::string* out, std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd ready = {read_fd, POLLIN, 0};
        // Short waits bring the loop back to its deadline even when the writer is silent.
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const ssize_t got = read(read_fd, buffer, sizeof buffer);
        if (got <= 0) {
            return got == 0;
        }
        out->append(buffer, static_cast<std::size_t>(got));
    }
    return false;
}

} // namespace

BlockedRun run_into_unread_pipe(const std::string& program, const std::vector<std::string>& args,
                                const TempDir& dir, const std::vector<int>& signals,
                                const std::vector<std::pair<std::string, std::string>>& env,
                                int patience_seconds) {
    const std::chrono::seconds patience(patience_seconds);
    BlockedRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        exec_with_pipe(program, args, dir, env, fds[1]);
    }
    close(fds[1]);
    const bool full = wait_for_unread(fds[0], child, pipe_nearly_full_bytes, patience);
    for (std::size_t i = 0; full && i < signals.size(); ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(between_signals);
        }
        kill(child, signals[i]);
    }
    // Also set when the child ends before filling the pipe: a program that prints 1000 bytes and
    // exits gets no signal, and its output is not read.
    run.timed_out = !full || !read_all(fds[0], &run.out, patience);
    if (run.timed_out) {
        // Without the kill, waitpid below could wait for ever on a child that is still running.
        kill(child, SIGKILL);
    }
    close(fds[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.err = dir.read("err.txt");
    return run;
}

} // namespace orbpos_test
