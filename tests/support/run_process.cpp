#include "support/run_process.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orbpos_test {
namespace {

long since_ms(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

[[noreturn]] void exec_child(const std::string& program, const ProcessSpec& spec, int out_fd,
                             int err_fd) {
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (spec.stdout_target == StdoutTarget::pipe) {
        dup2(out_fd, 1);
    } else if (spec.stdout_target == StdoutTarget::dev_full) {
        dup2(open("/dev/full", O_WRONLY), 1);
    } else {
        close(1);
    }
    dup2(err_fd, 2);
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) {
        _exit(127);
    }
    unsetenv("ASTRPATH");
    if (spec.has_astrpath) {
        setenv("ASTRPATH", spec.astrpath.c_str(), 1);
    }
    for (const std::string& entry : spec.extra_env) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : spec.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
}

} // namespace

ProcessResult run_process(const std::string& program, const ProcessSpec& spec) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        exec_child(program, spec, out_pipe[1], err_pipe[1]);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    ProcessResult result;
    bool interrupted = false;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_fds = 2;
    while (open_fds > 0) {
        const long elapsed = since_ms(start);
        if (elapsed >= spec.timeout_ms) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        int wait_ms = static_cast<int>(spec.timeout_ms - elapsed);
        if (spec.interrupt_after_ms >= 0 && !interrupted) {
            if (elapsed >= spec.interrupt_after_ms) {
                kill(child, SIGINT);
                interrupted = true;
            } else {
                wait_ms = std::min(wait_ms, static_cast<int>(spec.interrupt_after_ms - elapsed));
            }
        }
        if (poll(fds, 2, wait_ms) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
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
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    result.elapsed_ms = since_ms(start);
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
    }
    return result;
}

} // namespace orbpos_test
