#include "base/break_flag.hpp"

#include <csignal>

namespace orbpos {
namespace {

// Static because a signal handler sets it.
volatile std::sig_atomic_t break_arrived = 0;

} // namespace

void record_break() {
    break_arrived = 1;
}

bool break_requested() {
    return break_arrived != 0;
}

} // namespace orbpos
