#include "driver/console_break.hpp"

#include <csignal>

namespace orbpos {
namespace {

volatile std::sig_atomic_t break_arrived = 0;

} // namespace

void on_break(int /*signal*/) {
    break_arrived = 1;
}

void install_break_handler() {
    struct sigaction action = {};
    action.sa_handler = on_break;
    action.sa_flags = 0; // no SA_RESTART: a blocked call returns with EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool break_requested() {
    return break_arrived != 0;
}

} // namespace orbpos
