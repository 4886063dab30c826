// Floating-point fault detection for the computations that may fault.
//
// Inside run_trapping_faults an invalid operation, a division of a non-zero
// number by zero and an overflow trap at the instruction that causes them, so
// the first fault in evaluation order is the one reported.  Underflow and
// inexact results stay silent.
#pragma once

namespace orbpos {

enum class FpFault { none, domain, divide_by_zero, overflow };

using FaultableStep = void (*)(void* context);

// Runs step(context) with the three faults trapping.
// Returns FpFault::none if the step ran to its end, otherwise the kind of the
// first fault; the step is then abandoned at the faulting instruction and
// whatever it was writing through context is incomplete.
// The trap state and the signal mask are restored on both paths.
FpFault run_trapping_faults(FaultableStep step, void* context);

// The name of a fault in the program's fault line: "Domain", "Divide by 0"
// or "Overflow".
const char* fault_name(FpFault fault);

} // namespace orbpos
