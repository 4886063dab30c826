// The position computation against independent values, its edge cases and
// its floating-point faults.
#include "orbit/position.hpp"

#include "base/fp_fault.hpp"
#include "orbit/angles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using orbpos::compute_position;
using orbpos::ElementSet;
using orbpos::FpFault;
using orbpos::HelioPosition;

ElementSet elements_of(const double (&v)[25]) {
    ElementSet e;
    for (int i = 0; i < 25; ++i) {
        orbpos::set_element_value(e, i, v[i]);
    }
    return e;
}

// Mars, from the published J2000 approximate elements.
constexpr double mars[25] = {
    2451545.0, -4.55343205, 19140.30268499, 0, 0, -23.94362959, 0.44441088,  0,
    0,         49.55953891, -0.29257343,    0, 0, 1.84969142,   -0.00813131, 0,
    0,         0.09339410,  0.00007882,     0, 0, 1.52371034,   0.00001847,  0,
    0};
// An eccentric, steeply inclined orbit with T^2 and T^3 terms.
constexpr double eccentric[25] = {2440000.5, 10.0, 3600.0, 1.5,   -0.25, 70.0, 1.0, 0.5, 0.0,
                                  120.0,     -0.5, 0.0,    0.125, 35.0,  0.01, 0.0, 0.0, 0.6,
                                  0.001,     0.0,  0.0,    3.0,   0.0,   0.0,  0.0};
// A retrograde, highly eccentric orbit.
constexpr double retrograde[25] = {2451545.0, 200.0, 1000.0, 0,    0,     30.0, 0, 0, 0,
                                   250.0,     0,     0,      0,    150.0, 0,    0, 0, 0.95,
                                   0,         0,     0,      17.8, 0,     0,    0};

struct Reference {
    const double (&elements)[25];
    double julian_day;
    HelioPosition expected;
};

// From tests/data/reference.py: the same mathematics in 40-digit arithmetic,
// with the program's stored values rounded to doubles.
const Reference references[] = {
    {mars,
     2451545.0,
     {355.44656794999997373, 359.44830262416689948, -1.419454237418503824, 1.3911591150613973251}},
    {mars,
     2461394.5,
     {116.90888953272497019, 123.1008793390020486, 1.7725642905165014178, 1.6387045785863427347}},
    {mars,
     2378496.5,
     {235.62724736157542793, 225.34855251054366931, 0.15606789883086069003, 1.5597403542888283823}},
    {eccentric,
     2455000.25,
     {48.650445164297934753, 342.72294974425960845, -25.496208816083255483, 1.7717125308912673995}},
    {eccentric,
     2420000.75,
     {199.2628556664271855, 237.60840997618075221, 31.872546655404898263, 4.523560316623195512}},
    {retrograde,
     2451600.0,
     {201.50581793292266752, 286.68063152777205005, -19.028419881806648479, 34.661107654974005316}},
    {retrograde,
     2452000.0,
     {212.45722108145105267, 285.8104178616344484, -18.665513975288153395, 34.705910179959944901}},
};

// 100 units in the 17th significant digit: the printed form may differ in
// its last two digits.
double last_two_digits(double value) {
    return 100 * std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 16);
}

TEST(Position, AgreesWithHighPrecisionValues) {
    for (const Reference& r : references) {
        SCOPED_TRACE(r.julian_day);
        const HelioPosition p = compute_position(elements_of(r.elements), r.julian_day);
        EXPECT_NEAR(r.expected.mean_longitude, p.mean_longitude,
                    last_two_digits(r.expected.mean_longitude));
        EXPECT_NEAR(r.expected.longitude, p.longitude, last_two_digits(r.expected.longitude));
        EXPECT_NEAR(r.expected.latitude, p.latitude, last_two_digits(r.expected.latitude));
        EXPECT_NEAR(r.expected.radius, p.radius, last_two_digits(r.expected.radius));
    }
}

TEST(Position, AtTheEpochEveryElementIsItsFirstCoefficient) {
    ElementSet e = elements_of(eccentric);
    EXPECT_EQ(10.0, orbpos::element_at(e.mean_longitude, 0.0));
    EXPECT_EQ(3.0, orbpos::element_at(e.semi_major_axis, 0.0));
    // ((c3 T + c2) T + c1) T + c0 at T = 2: ((-0.25*2 + 1.5)*2 + 3600)*2 + 10.
    EXPECT_EQ(7214.0, orbpos::element_at(e.mean_longitude, 2.0));
    EXPECT_EQ(10.0, compute_position(e, e.epoch).mean_longitude);
}

// A circle in the ecliptic: L = 100 + 36000 T, perihelion 30, node 0,
// i = 0, e = 0, a = 2.
constexpr double circle[25] = {2451545.0, 100, 36000, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0,
                               0,         0,   0,     0, 0, 0,  0, 0, 2, 0, 0, 0};

TEST(Position, CircularOrbitInTheEcliptic) {
    for (double days : {0.0, 1.0, 200.5, -3000.0}) {
        const HelioPosition p = compute_position(elements_of(circle), 2451545.0 + days);
        EXPECT_NEAR(p.mean_longitude, p.longitude, 1e-9);
        EXPECT_EQ(2.0, p.radius);
        EXPECT_EQ(0.0, p.latitude);
    }
}

TEST(Position, ZeroLatitudeCarriesTheSignOfSinPsi) {
    // With i = 0, beta is a zero whose sign is that of sin psi: negative for
    // u between 180 and 360 degrees.
    double v[25];
    std::copy(std::begin(circle), std::end(circle), v);
    v[1] = 250; // L = 250, perihelion 30: u = 220
    const HelioPosition south = compute_position(elements_of(v), 2451545.0);
    EXPECT_EQ(0.0, south.latitude);
    EXPECT_TRUE(std::signbit(south.latitude));
    v[1] = 100; // u = 70
    EXPECT_FALSE(std::signbit(compute_position(elements_of(v), 2451545.0).latitude));
}

TEST(Position, LatitudeSignFollowsTheOrbitSide) {
    // For i below 90 degrees beta has the sign of sin u; for i between 90
    // and 180 degrees too (the orbit is retrograde, sin psi has the other sign).
    double v[25];
    std::copy(std::begin(circle), std::end(circle), v);
    for (double inclination : {20.0, 160.0}) {
        v[13] = inclination;
        v[1] = 100; // u = 70
        EXPECT_GT(compute_position(elements_of(v), 2451545.0).latitude, 0) << inclination;
        v[1] = 250; // u = 220
        EXPECT_LT(compute_position(elements_of(v), 2451545.0).latitude, 0) << inclination;
    }
}

// Runs compute_position with the faults trapping.
struct FaultRun {
    ElementSet elements;
    double julian_day;
    HelioPosition position;
};

FpFault fault_of(const double (&v)[25], double julian_day) {
    FaultRun run = {elements_of(v), julian_day, {}};
    return orbpos::run_trapping_faults(
        [](void* context) {
            auto& r = *static_cast<FaultRun*>(context);
            r.position = compute_position(r.elements, r.julian_day);
        },
        &run);
}

TEST(Position, FloatingPointFaults) {
    const double nan = std::numeric_limits<double>::signaling_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double julian_day;
        const char* why;
        int index;
        FpFault expected;
    };
    const Case cases[] = {
        {0, 2451545.0, "ordinary orbit", -1, FpFault::none},
        {1.0, 2451545.0, "e = 1: 0/0 in R", 17, FpFault::domain},
        {1.5, 2451545.0, "e > 1: square root of a negative number", 17, FpFault::domain},
        {-1.5, 2451545.0, "e < -1: likewise", 17, FpFault::domain},
        {1e300, 1e308, "a far date overflows an element first", 3, FpFault::overflow},
        {nan, 2451545.0, "an undefined epoch", 0, FpFault::domain},
        {nan, 2451545.0, "an undefined mean longitude", 1, FpFault::domain},
        {nan, 2451545.0, "an undefined inclination", 13, FpFault::domain},
        {nan, 2451545.0, "an undefined semi-major axis", 21, FpFault::domain},
        {inf, 2451545.0, "an infinite epoch: 0 * inf in an element", 0, FpFault::domain},
        {0, nan, "an undefined date", -1, FpFault::domain},
        {0, inf, "an infinite date", -1, FpFault::domain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        double v[25];
        std::copy(std::begin(circle), std::end(circle), v);
        v[17] = 0.5;
        if (c.index >= 0) {
            v[c.index] = c.value;
        }
        EXPECT_EQ(c.expected, fault_of(v, c.julian_day));
    }
}

TEST(Position, CircularityEdgeOfEccentricityOneAtPerihelion) {
    // e = 1 and M = 0: the first Kepler correction is 0/0.
    double v[25];
    std::copy(std::begin(circle), std::end(circle), v);
    v[1] = 30; // L = perihelion: M = 0
    v[17] = 1.0;
    EXPECT_EQ(FpFault::domain, fault_of(v, 2451545.0));
}

} // namespace
