// Floating-point fault detection for the computations that may fault.
//
// Inside run_trapping_faults an invalid operation, a division of a non-zero
// number by zero and an overflow trap at the instruction that causes them, so
// the first fault in evaluation order is the one reported.  Underflow and
// inexact results stay silent.
#pragma once

namespace orbpos {

// trap_unavailable: the traps could not be set up, so no fault could have
// been seen; the step has not run and its results must not be used.
enum class FpFault { none, domain, divide_by_zero, overflow, trap_unavailable };

using FaultableStep = void (*)(void* context);

// Runs step(context) with the three faults trapping.
// Returns FpFault::none if the step ran to its end, otherwise the kind of the
// first fault; the step is then abandoned at the faulting instruction by a
// jump out of the signal handler, and whatever it was writing through context
// is incomplete.  The floating-point environment, the SIGFPE action and the
// signal mask are restored on every path.
//
// A trapped step is abandoned without unwinding, so it must hold no object
// with a destructor, take no lock and allocate nothing; only one trapped
// step runs at a time, on one thread.
FpFault run_trapping_faults(FaultableStep step, void* context);

// The name of a fault in the program's fault line: "Domain", "Divide by 0"
// or "Overflow".
const char* fault_name(FpFault fault);

// Writes the two fault lines on standard error:
// "Floating point error: <name>." and "Abnormal program termination".
void write_fault_lines(FpFault fault);

} // namespace orbpos
