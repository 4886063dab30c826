// Degree-based angle functions and the reduction into [0, 360).
#include "orbit/angles.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orbpos::norm360;

TEST(Norm360, Reductions) {
    struct Case {
        double angle;
        double expected;
        bool negative_zero;
    };
    const Case cases[] = {
        {-30, 330, false}, {720, 0, false}, {359, 359, false}, {360.5, 0.5, false},
        {-360, 0, true},   {-720, 0, true}, {0, 0, false},     {-1e-300, 360, false},
        {1e6, 280, false}, {-0.0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const double reduced = norm360(c.angle);
        EXPECT_EQ(c.expected, reduced);
        EXPECT_EQ(c.negative_zero, std::signbit(reduced));
    }
}

TEST(AngleFunctions, DegreesWithoutReduction) {
    EXPECT_EQ(0.0, orbpos::sin_deg(0));
    // x * DEG is rounded to a double before the radian function, so these
    // are exact only to that rounding: one or two units in the last place.
    EXPECT_NEAR(0.5, orbpos::sin_deg(30), 2.5e-16);
    EXPECT_NEAR(0.5, orbpos::cos_deg(60), 2.5e-16);
    EXPECT_NEAR(1.0, orbpos::tan_deg(45), 4.5e-16);
    EXPECT_EQ(-1.0, orbpos::cos_deg(180));
    // The argument is multiplied by DEG as it stands, so a whole number of
    // turns away the rounding of x * DEG shows: sin(36000.5 deg) is not
    // sin(0.5 deg) to the last bit, but within the size of that rounding.
    EXPECT_NEAR(orbpos::sin_deg(0.5), orbpos::sin_deg(36000.5), 1e-13);
}

} // namespace
