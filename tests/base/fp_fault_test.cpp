// The fault mechanism itself: each kind of fault, on SSE doubles and on x87
// extended intermediates, is reported as its own kind; silent results are not.
#include "base/fp_fault.hpp"

#include "base/extended.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

using orbpos::FpFault;

// Operands the compiler cannot fold.
volatile double zero = 0.0;
volatile double one = 1.0;
volatile double huge = 1e300;
volatile double tiny = 1e-300;
volatile double sink;

struct Case {
    orbpos::FaultableStep step;
    FpFault expected;
    const char* why;
};

TEST(FaultTraps, EachKindIsReportedAsItself) {
    const Case cases[] = {
        {[](void*) { sink = one / zero; }, FpFault::divide_by_zero, "double 1/0"},
        {[](void*) { sink = orbpos::to_double(static_cast<long double>(one) / zero); },
         FpFault::divide_by_zero, "extended 1/0"},
        {[](void*) { sink = zero / zero; }, FpFault::domain, "double 0/0"},
        {[](void*) { sink = orbpos::to_double(sqrtl(-one)); }, FpFault::domain,
         "square root of -1"},
        {[](void*) { sink = huge * huge; }, FpFault::overflow, "double overflow"},
        {[](void*) { sink = orbpos::to_double(static_cast<long double>(huge) * huge); },
         FpFault::overflow, "an extended product that overflows its double"},
        {[](void*) { sink = orbpos::to_double(static_cast<long double>(huge) * huge) - huge; },
         FpFault::overflow, "the overflow is caught before the unwritten value is used"},
        {[](void*) { sink = tiny * tiny; }, FpFault::none, "underflow is silent"},
        {[](void*) { sink = one / 3; }, FpFault::none, "inexact is silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.expected, orbpos::run_trapping_faults(c.step, nullptr));
        EXPECT_EQ(0, fegetexcept()) << "traps are off again afterwards";
    }
}

// After a fault the step is left by a jump out of the signal handler; the
// environment the step began with is put back, not the handler's.
TEST(FaultTraps, EnvironmentIsRestoredAfterAFault) {
    for (const int rounding : {FE_TOWARDZERO, FE_UPWARD}) {
        ASSERT_EQ(0, std::fesetround(rounding));
        EXPECT_EQ(FpFault::domain,
                  orbpos::run_trapping_faults([](void*) { sink = zero / zero; }, nullptr));
        EXPECT_EQ(rounding, std::fegetround());
        EXPECT_EQ(FpFault::none, orbpos::run_trapping_faults([](void*) { sink = one; }, nullptr));
        EXPECT_EQ(rounding, std::fegetround());
    }
    ASSERT_EQ(0, std::fesetround(FE_TONEAREST));
}

TEST(FaultTraps, NamesInTheFaultLine) {
    EXPECT_STREQ("Domain", orbpos::fault_name(FpFault::domain));
    EXPECT_STREQ("Divide by 0", orbpos::fault_name(FpFault::divide_by_zero));
    EXPECT_STREQ("Overflow", orbpos::fault_name(FpFault::overflow));
}

} // namespace
