// Runs a command and reports the peak resident memory of the command alone:
//   orbpos_peak_memory FD PROGRAM [ARG ...]
// writes the command's peak in KiB, as a decimal line, on descriptor FD,
// then ends as the command ended (its status, or its signal).  The tests
// exec this small program in place of the command, so the peak read from
// wait4 is the command's and this program's tiny image, never the test
// process's own pages from before its exec.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        (void)std::fputs("usage: orbpos_peak_memory fd program [arg ...]\n", stderr);
        return 127;
    }
    char* end = nullptr;
    const long report_fd_value = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || report_fd_value < 0 || report_fd_value > 1024) {
        (void)std::fputs("orbpos_peak_memory: the descriptor is not a number\n", stderr);
        return 127;
    }
    const int report_fd = static_cast<int>(report_fd_value);
    (void)fcntl(report_fd, F_SETFD, FD_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        return 127;
    }
    if (child == 0) {
        // A run the tests kill for taking too long takes the command with it.
        (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return 127;
        }
    }
    (void)dprintf(report_fd, "%ld\n", usage.ru_maxrss);
    (void)close(report_fd);
    if (WIFSIGNALED(status)) {
        (void)signal(WTERMSIG(status), SIG_DFL);
        (void)raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
