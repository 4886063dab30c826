#include "base/fp_fault.hpp"

#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <cstdio>

namespace orbpos {
namespace {

constexpr int trapped_faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Only for builds that run under valgrind, which cannot trap: there a step
// whose traps cannot be enabled runs untrapped.  The shipped build refuses.
#ifdef ORBPOS_UNTRAPPED_FALLBACK
constexpr bool untrapped_fallback = true;
#else
constexpr bool untrapped_fallback = false;
#endif

// The handler's way back into run_trapping_faults, and what it found there.
// They are static because a signal handler can reach nothing else.
sigjmp_buf fault_return;
volatile sig_atomic_t fault_return_armed = 0;
volatile sig_atomic_t fault_seen = static_cast<sig_atomic_t>(FpFault::none);

FpFault classify(int si_code) {
    switch (si_code) {
    case FPE_FLTDIV:
        return FpFault::divide_by_zero;
    case FPE_FLTOVF:
        return FpFault::overflow;
    default:
        return FpFault::domain;
    }
}

// A trapped fault is synchronous: jumping back out of the handler abandons
// the faulting computation, which holds no locks and owns no resources.
void on_fault(int /*signal*/, siginfo_t* info, void* /*context*/) {
    if (fault_return_armed == 0) {
        // Not raised by a trapping step: there is nothing to return to, so
        // the faulting instruction runs again under the default action.
        (void)std::signal(SIGFPE, SIG_DFL);
        return;
    }
    fault_return_armed = 0;
    fault_seen = static_cast<sig_atomic_t>(classify(info->si_code));
    siglongjmp(fault_return, 1);
}

void wait_for_pending_x87_faults() {
    asm volatile("fwait" ::: "memory");
}

// Enables the three traps; false if the processor or library refuses.
bool enable_traps() {
    return feenableexcept(trapped_faults) != -1 &&
           (fegetexcept() & trapped_faults) == trapped_faults;
}

} // namespace

FpFault run_trapping_faults(FaultableStep step, void* context) {
    struct sigaction trap = {};
    struct sigaction previous = {};
    trap.sa_sigaction = on_fault;
    trap.sa_flags = SA_SIGINFO;
    sigemptyset(&trap.sa_mask);
    if (sigaction(SIGFPE, &trap, &previous) != 0) {
        return FpFault::trap_unavailable;
    }
    // The environment is restored from here on both paths: after the jump
    // the handler's state must not be trusted to be the one the step began with.
    std::fenv_t saved;
    (void)std::fegetenv(&saved);
    (void)std::feclearexcept(FE_ALL_EXCEPT);
    fault_seen = static_cast<sig_atomic_t>(FpFault::none);
    if (sigsetjmp(fault_return, 1) == 0) {
        fault_return_armed = 1;
        if (enable_traps() || untrapped_fallback) {
            step(context);
            wait_for_pending_x87_faults();
        } else {
            fault_seen = static_cast<sig_atomic_t>(FpFault::trap_unavailable);
        }
    }
    fault_return_armed = 0;
    (void)fedisableexcept(FE_ALL_EXCEPT);
    (void)std::fesetenv(&saved);
    (void)sigaction(SIGFPE, &previous, nullptr);
    return static_cast<FpFault>(fault_seen);
}

const char* fault_name(FpFault fault) {
    switch (fault) {
    case FpFault::divide_by_zero:
        return "Divide by 0";
    case FpFault::overflow:
        return "Overflow";
    default:
        return "Domain";
    }
}

void write_fault_lines(FpFault fault) {
    // Standard error is the last resort: a message that cannot be written is lost.
    (void)std::fprintf(stderr, "Floating point error: %s.\n", fault_name(fault));
    (void)std::fputs("Abnormal program termination\n", stderr);
}

} // namespace orbpos
