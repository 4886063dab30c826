#include "base/console_break.hpp"

#include "base/exit_status.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace orbpos {
namespace {

// Static because the handler reads and writes them.
volatile std::sig_atomic_t output_begun = 0;
volatile std::sig_atomic_t break_arrived = 0;
volatile std::sig_atomic_t temporary_registered = 0;
char temporary_path[PATH_MAX];
void (*volatile break_cleanup)() = nullptr;

// Only async-signal-safe calls: unlink, _exit, the flag's store, and the
// cleanup, which promises the same.
void on_break(int /*signal*/) {
    if (break_cleanup != nullptr) {
        break_cleanup();
        if (temporary_registered != 0) {
            (void)unlink(temporary_path);
        }
        _exit(status_break);
    }
    if (temporary_registered != 0) {
        (void)unlink(temporary_path);
        _exit(status_break);
    }
    if (output_begun == 0) {
        _exit(status_break);
    }
    break_arrived = 1;
}

void install_for(int signal_number) {
    struct sigaction action = {};
    action.sa_handler = on_break;
    action.sa_flags = 0; // no SA_RESTART
    sigemptyset(&action.sa_mask);
    (void)sigaddset(&action.sa_mask, SIGINT);
    (void)sigaddset(&action.sa_mask, SIGTERM);
    (void)sigaddset(&action.sa_mask, SIGHUP);
    // With a valid handler sigaction cannot fail; were it to, the default
    // action would still end the run.
    (void)sigaction(signal_number, &action, nullptr);
}

} // namespace

BreaksHeld::BreaksHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    (void)sigaddset(&stops, SIGINT);
    (void)sigaddset(&stops, SIGTERM);
    (void)sigaddset(&stops, SIGHUP);
    (void)pthread_sigmask(SIG_BLOCK, &stops, &previous_);
}

BreaksHeld::~BreaksHeld() {
    (void)pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void install_break_handler() {
    install_for(SIGINT);
}

void install_break_handler_with_stops() {
    install_for(SIGINT);
    install_for(SIGTERM);
    install_for(SIGHUP);
}

void install_break_handler_for_files() {
    install_break_handler_with_stops();
    // A file grown past the size limit (ulimit -f) fails its write with
    // EFBIG, a write error like any other, instead of ending the process
    // with its temporary left behind.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

void begin_output() {
    output_begun = 1;
}

bool break_requested() {
    return break_arrived != 0;
}

bool set_break_temporary(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof temporary_path) {
        return false;
    }
    // The handler never sees a path half copied.
    const BreaksHeld blocked;
    std::memcpy(temporary_path, path, length + 1);
    temporary_registered = 1;
    return true;
}

int make_break_temporary(char* path_template) {
    if (std::strlen(path_template) >= sizeof temporary_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // The handler never sees a path half copied.
    const BreaksHeld blocked;
    const int fd = mkstemp(path_template);
    if (fd >= 0) {
        std::memcpy(temporary_path, path_template, std::strlen(path_template) + 1);
        temporary_registered = 1;
    }
    return fd;
}

void clear_break_temporary() {
    temporary_registered = 0;
}

void set_break_cleanup(void (*cleanup)()) {
    // The handler never sees a path half copied.
    const BreaksHeld blocked;
    break_cleanup = cleanup;
}

} // namespace orbpos
