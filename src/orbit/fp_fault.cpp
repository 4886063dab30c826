#include "orbit/fp_fault.hpp"

#include <cfenv>
#include <csetjmp>
#include <csignal>

namespace orbpos {
namespace {

constexpr int trapped_faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

sigjmp_buf fault_return;
volatile sig_atomic_t fault_return_armed = 0;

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
    const FpFault fault = classify(info->si_code);
    if (fault_return_armed == 0) {
        // Not raised by a trapping step: there is nothing to return to, so
        // the faulting instruction runs again under the default action.
        (void)std::signal(SIGFPE, SIG_DFL);
        return;
    }
    fault_return_armed = 0;
    siglongjmp(fault_return, static_cast<int>(fault));
}

void wait_for_pending_x87_faults() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("fwait" ::: "memory");
#endif
}

} // namespace

FpFault run_trapping_faults(FaultableStep step, void* context) {
    struct sigaction trap = {};
    struct sigaction previous = {};
    trap.sa_sigaction = on_fault;
    trap.sa_flags = SA_SIGINFO;
    sigemptyset(&trap.sa_mask);
    sigaction(SIGFPE, &trap, &previous);

    feclearexcept(FE_ALL_EXCEPT);
    const int jumped = sigsetjmp(fault_return, 1);
    if (jumped == 0) {
        fault_return_armed = 1;
        feenableexcept(trapped_faults);
        step(context);
        wait_for_pending_x87_faults();
    }
    fault_return_armed = 0;
    fedisableexcept(FE_ALL_EXCEPT);
    feclearexcept(FE_ALL_EXCEPT);
    sigaction(SIGFPE, &previous, nullptr);
    return jumped == 0 ? FpFault::none : static_cast<FpFault>(jumped);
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

} // namespace orbpos
