// Extended-precision intermediates and their single rounding point.
//
// Every value the program stores or hands on is a double; inside one formula
// the sums, products, quotients and math results are long double (the x87
// 64-bit significand on x86-64).  to_double is the one place where such an
// intermediate is rounded to a double.
#pragma once

namespace orbpos {

// Rounds an extended intermediate to the double that is stored or passed on.
// On x87 an overflow of this store is signalled only at the next x87
// instruction, and the target is left unwritten; the fwait makes the fault
// trap here, before any SSE instruction can touch the unwritten value and
// trap first with the wrong kind.
inline double to_double(long double value) {
    double rounded = static_cast<double>(value);
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("fwait" : "+m"(rounded));
#endif
    return rounded;
}

} // namespace orbpos
