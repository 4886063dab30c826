#include "driver/console_break.hpp"

#include "base/break_flag.hpp"
#include "driver/driver.hpp"

#include <csignal>
#include <unistd.h>

namespace orbpos {
namespace {

// Static because the handler reads it.
volatile std::sig_atomic_t report_output_begun = 0;

// Only async-signal-safe calls: _exit and the flag's store.
void on_break(int /*signal*/) {
    if (report_output_begun == 0) {
        _exit(status_break);
    }
    record_break();
}

} // namespace

void install_break_handler() {
    struct sigaction action = {};
    action.sa_handler = on_break;
    action.sa_flags = 0; // no SA_RESTART: a write blocked on a full pipe returns
    sigemptyset(&action.sa_mask);
    // SIGINT with a valid handler cannot be refused; were it refused, the
    // default action would still end the run on a break.
    (void)sigaction(SIGINT, &action, nullptr);
}

void begin_report_output() {
    report_output_begun = 1;
}

} // namespace orbpos
