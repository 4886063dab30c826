#include "base/console_break.hpp"

#include "base/exit_status.hpp"

#include <csignal>
#include <unistd.h>

namespace orbpos {
namespace {

// Static because the handler reads and writes them.
volatile std::sig_atomic_t output_begun = 0;
volatile std::sig_atomic_t break_arrived = 0;

// Only async-signal-safe calls: _exit and the flag's store.
void on_break(int /*signal*/) {
    if (output_begun == 0) {
        _exit(status_break);
    }
    break_arrived = 1;
}

} // namespace

void install_break_handler() {
    struct sigaction action = {};
    action.sa_handler = on_break;
    action.sa_flags = 0; // no SA_RESTART
    sigemptyset(&action.sa_mask);
    // SIGINT with a valid handler cannot be refused; were it refused, the
    // default action would still end the run on a break.
    (void)sigaction(SIGINT, &action, nullptr);
}

void begin_output() {
    output_begun = 1;
}

bool break_requested() {
    return break_arrived != 0;
}

} // namespace orbpos
