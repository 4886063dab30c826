// Degree-based angle functions and the reduction into [0, 360).
#include "orbit/angles.hpp"

#include "base/fp_fault.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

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
    // x * radians_per_degree is rounded to a double before the radian function, so these
    // are exact only to that rounding: one or two units in the last place.
    EXPECT_NEAR(0.5, orbpos::sin_deg(30), 2.5e-16);
    EXPECT_NEAR(0.5, orbpos::cos_deg(60), 2.5e-16);
    EXPECT_NEAR(1.0, orbpos::tan_deg(45), 4.5e-16);
    EXPECT_EQ(-1.0, orbpos::cos_deg(180));
    // The argument is multiplied by radians_per_degree as it stands, so a whole number of
    // turns away the rounding of x * radians_per_degree shows: sin(36000.5 deg) is not
    // sin(0.5 deg) to the last bit, but within the size of that rounding.
    EXPECT_NEAR(orbpos::sin_deg(0.5), orbpos::sin_deg(36000.5), 1e-13);
}

// The library's functions reached through pointers the compiler cannot see
// through: called by name, the separate sine and cosine of one argument
// would be merged into the joint call, and the comparison would compare
// that call with itself.
long double (*volatile separate_sine)(long double) = sinl;
long double (*volatile separate_cosine)(long double) = cosl;
void (*volatile joint_sine_cosine)(long double, long double*, long double*) = sincosl;

// The 80 bits of an x87 extended value: sign, exponent and significand.
bool same_bits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

constexpr int trapped_faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Compares the joint sine and cosine of x with the separate ones, value
// bits and the faults they raise.  Returns an empty string when they agree.
std::string joint_differs(long double x) {
    (void)std::feclearexcept(FE_ALL_EXCEPT);
    const long double sine = separate_sine(x);
    const long double cosine = separate_cosine(x);
    const int separate_faults = std::fetestexcept(trapped_faults);
    (void)std::feclearexcept(FE_ALL_EXCEPT);
    long double joint_sine = 0;
    long double joint_cosine = 0;
    joint_sine_cosine(x, &joint_sine, &joint_cosine);
    const int joint_faults = std::fetestexcept(trapped_faults);
    (void)std::feclearexcept(FE_ALL_EXCEPT);
    if (!same_bits(sine, joint_sine) || !same_bits(cosine, joint_cosine) ||
        separate_faults != joint_faults) {
        char text[400];
        (void)std::snprintf(text, sizeof text,
                            "x = %.21Lg: sin %.21Lg / %.21Lg, cos %.21Lg / %.21Lg", x, sine,
                            joint_sine, cosine, joint_cosine);
        return text;
    }
    return "";
}

// A random extended value of random sign whose binary exponent is uniform
// in [-80, 1024): tiny angles, the working range, and huge ones whose
// reduction by the library is the hardest part.  Every other one is rounded
// to a double first, as the program's own arguments are.
long double random_argument(std::mt19937_64& bits) {
    const std::uint64_t significand = bits() | (std::uint64_t{1} << 63);
    const int exponent = static_cast<int>(bits() % 1104) - 80;
    long double x = ldexpl(static_cast<long double>(significand), exponent - 64);
    if ((bits() & 1) != 0) {
        x = static_cast<double>(x);
    }
    return (bits() & 1) != 0 ? -x : x;
}

// The program takes the sine and cosine of one angle together; that is
// right only if the joint call gives the separate calls' results to the
// last bit.  A million random arguments over a wide range of magnitudes.
TEST(AngleFunctions, JointSineCosineIsTheSeparateOnesBitForBit) {
    std::mt19937_64 bits(20261220);
    constexpr int arguments = 1000000;
    int differing = 0;
    std::string first;
    for (int n = 0; n < arguments; ++n) {
        const std::string difference = joint_differs(random_argument(bits));
        if (!difference.empty()) {
            ++differing;
            if (first.empty()) {
                first = difference;
            }
        }
    }
    EXPECT_EQ(0, differing) << "first: " << first;
}

// The edges: zeros keep their sign, undefined and infinite arguments give
// the same values and the same faults, and the largest arguments reduce alike.
TEST(AngleFunctions, JointSineCosineAtTheEdges) {
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double edges[] = {
        0.0L,
        -0.0L,
        std::numeric_limits<long double>::denorm_min(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        1e-10L,
        pi / 4,
        pi / 2,
        pi,
        3 * pi / 2,
        2 * pi,
        static_cast<double>(pi),
        static_cast<double>(pi / 2),
        1e6L * pi,
        0x1p63L,
        0x1p64L,
        -0x1p63L,
        std::numeric_limits<double>::max(),
        std::numeric_limits<long double>::max(),
        -std::numeric_limits<long double>::max(),
        std::numeric_limits<long double>::infinity(),
        -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
        std::numeric_limits<long double>::signaling_NaN(),
    };
    for (const long double x : edges) {
        EXPECT_EQ("", joint_differs(x));
    }
}

// The program's own pair in degrees against its sine and cosine, values
// and faults: a reduced angle, a huge one and an infinite one, then random
// angles over the working range.
TEST(AngleFunctions, SinCosDegIsSinDegAndCosDeg) {
    struct Case {
        double angle_deg;
        orbpos::FpFault expected;
        const char* why;
    };
    const Case cases[] = {
        {0.0, orbpos::FpFault::none, "zero"},
        {-0.0, orbpos::FpFault::none, "negative zero"},
        {137.5, orbpos::FpFault::none, "a reduced angle"},
        {-1e300, orbpos::FpFault::none, "a huge angle"},
        {std::numeric_limits<double>::infinity(), orbpos::FpFault::domain, "no sine of infinity"},
        {std::numeric_limits<double>::quiet_NaN(), orbpos::FpFault::none,
         "an undefined angle passes through"},
        {std::numeric_limits<double>::signaling_NaN(), orbpos::FpFault::domain,
         "a signalling undefined angle faults"},
    };
    struct Run {
        double angle_deg;
        orbpos::SineCosine pair;
        double sine;
        double cosine;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Run run = {c.angle_deg, {0, 0}, 0, 0};
        EXPECT_EQ(c.expected, orbpos::run_trapping_faults(
                                  [](void* context) {
                                      auto* r = static_cast<Run*>(context);
                                      r->pair = orbpos::sin_cos_deg(r->angle_deg);
                                  },
                                  &run));
        EXPECT_EQ(c.expected, orbpos::run_trapping_faults(
                                  [](void* context) {
                                      auto* r = static_cast<Run*>(context);
                                      r->sine = orbpos::sin_deg(r->angle_deg);
                                      r->cosine = orbpos::cos_deg(r->angle_deg);
                                  },
                                  &run));
        if (c.expected == orbpos::FpFault::none) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(run.sine),
                      std::bit_cast<std::uint64_t>(run.pair.sine));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(run.cosine),
                      std::bit_cast<std::uint64_t>(run.pair.cosine));
        }
    }
    std::mt19937_64 bits(17);
    std::uniform_real_distribution<double> angle_deg(-1e6, 1e6);
    int differing = 0;
    for (int n = 0; n < 100000; ++n) {
        const double x = angle_deg(bits);
        const orbpos::SineCosine pair = orbpos::sin_cos_deg(x);
        const double sine = orbpos::sin_deg(x);
        const double cosine = orbpos::cos_deg(x);
        if (std::bit_cast<std::uint64_t>(sine) != std::bit_cast<std::uint64_t>(pair.sine) ||
            std::bit_cast<std::uint64_t>(cosine) != std::bit_cast<std::uint64_t>(pair.cosine)) {
            ++differing;
        }
    }
    EXPECT_EQ(0, differing);
}

} // namespace
