// Extended-precision intermediates: their single widening and rounding points.
//
// Every value the program stores or hands on is a double; inside one formula
// the sums, products, quotients and math results are long double (the x87
// 64-bit significand on x86-64).  to_extended is the one place where a stored
// double enters such a formula and to_double the one place where a result
// leaves it.  Together they fix the order in which faults can arise: the
// compiler may not move a load ahead of the rounding of an earlier result.
#pragma once

namespace orbpos {

// Widens a stored double for use inside an extended formula.
// The empty asm makes the value opaque: it must be reloaded from memory after
// this point, and the asm, being volatile, stays behind every earlier
// to_double.  Without it the compiler may load an operand onto the x87 stack
// ahead of earlier products, and the load of a signalling NaN then raises its
// invalid operation before a fault that the formula order puts first.
inline long double to_extended(double value) {
    asm volatile("" : "+m"(value));
    return value;
}

// Rounds an extended intermediate to the double that is stored or passed on.
// On x87 an overflow of this store is signalled only at the next x87
// instruction, and the target is left unwritten; the fwait makes the fault
// trap here, before any SSE instruction can touch the unwritten value and
// trap first with the wrong kind.
inline double to_double(long double value) {
    double rounded = static_cast<double>(value);
    asm volatile("fwait" : "+m"(rounded));
    return rounded;
}

} // namespace orbpos
