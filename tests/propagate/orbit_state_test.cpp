// Catalogue orbits as states and states as elements: each published line's
// state at its epoch against orbpos's own position of the same elements
// (Kepler's equation in degrees and x87 extended precision, a computation
// apart from the universal-variable solution the state comes from), and the
// elements recovered from the state against the line's own.
#include "propagate/orbit_state.hpp"

#include "base/constants.hpp"
#include "catalogue/orbit_kind.hpp"
#include "orbit/position.hpp"
#include "orbit/universal_kepler.hpp"
#include "support/mpc_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// One published line to test; reason is printed with a failing check, so it should tell the cases
// apart.
struct LineCase {
    const char* reason;
    const char* line;
};
// The spread matters: near-circular and very eccentric orbits, a retrograde one, and comets given
// by perihelion distance and time instead of semi-major axis and mean anomaly. The last take the
// other branch of the element checks below.
const LineCase line_cases[] = {
    {"Ceres, 2020", orbpos_test::ceres_line},
    {"Pallas, e 0.23, i 35", orbpos_test::pallas_2024_line},
    {"Juno", orbpos_test::juno_2024_line},
    {"Vesta", orbpos_test::vesta_2024_line},
    {"Eros, a near-Earth orbit", orbpos_test::eros_2026_line},
    {"Apophis, inside the Earth's orbit", orbpos_test::apophis_2026_line},
    {"2P/Encke, a comet from its perihelion time", orbpos_test::encke_2010_line},
    {"1P/Halley, retrograde, e 0.968", orbpos_test::halley_2026_line},
    {"Hale-Bopp, e 0.995", orbpos_test::hale_bopp_line},
};

// Parses a line with its kind deduced from the text itself and orbits of any shape accepted. A
// refusal is recorded as a failure but does not stop the caller: the ASSERT macros return void, so
// they cannot be used in a function that returns a value.
orbpos::MpcOrbit read_line(const char* line) {
    orbpos::MpcOrbit orbit = {};
    const std::size_t length = std::strlen(line);
    const char* reason = orbpos::read_mpc_orbit_of_shape(
        line, length, orbpos::mpc_line_kind(line, length), orbpos::OrbitShapes::any, &orbit);
    // The parser returns null on success and otherwise the text of its refusal, which a failing
    // check prints.
    EXPECT_EQ(nullptr, reason) << line;
    return orbit;
}

// Separation of two angles the short way round, from 0 to 180 degrees. 359.9999 and 0.0001 differ
// by 359.9998, whose remainder by 360 is -0.0002, so the result is 0.0002 and two angles either
// side of north do not look a turn apart.
double angle_difference_deg(double a, double b) {
    return std::fabs(std::remainder(a - b, 360.0));
}

// Only the position is checked here; the velocity is exercised by the next test, whose elements
// depend on both.
TEST(MpcOrbitState, IsOrbposOwnPositionOfTheLine) {
    for (const LineCase& c : line_cases) {
        const orbpos::MpcOrbit orbit = read_line(c.line);
        double position[3];
        double velocity[3];
        ASSERT_TRUE(orbpos::mpc_orbit_state(orbit, position, velocity)) << c.reason;
        // orbpos's position: ecliptic longitude, latitude and radius.
        const orbpos::HelioPosition own =
            orbpos::compute_position(orbpos::elements_of(orbit), orbit.epoch_jd);
        const double c_obl = std::cos(orbpos::j2000_obliquity_rad);
        const double s_obl = std::sin(orbpos::j2000_obliquity_rad);
        // The state is equatorial (ICRF) and orbpos's position ecliptic, so the state is turned by
        // the obliquity about the x axis, which both frames share; x needs no change.
        const double y = c_obl * position[1] + s_obl * position[2];
        const double z = -s_obl * position[1] + c_obl * position[2];
        const double radius = std::hypot(position[0], y, z);
        // Relative tolerance, since the radii run from inside the Earth's orbit to far beyond the
        // planets.
        EXPECT_NEAR(own.radius, radius, 1e-9 * radius) << c.reason;
        // atan2 gives -180 to 180 degrees, so the longitudes are compared modulo a turn.
        EXPECT_LT(angle_difference_deg(own.longitude,
                                       std::atan2(y, position[0]) * orbpos::degrees_per_radian),
                  1e-8)
            << c.reason;
        EXPECT_NEAR(own.latitude, std::asin(z / radius) * orbpos::degrees_per_radian, 1e-8)
            << c.reason;
    }
}

TEST(OsculatingElements, OfTheLineStateAreTheLineElements) {
    for (const LineCase& c : line_cases) {
        const orbpos::MpcOrbit orbit = read_line(c.line);
        double position[3];
        double velocity[3];
        ASSERT_TRUE(orbpos::mpc_orbit_state(orbit, position, velocity)) << c.reason;
        orbpos::OsculatingElements e = {};
        ASSERT_TRUE(orbpos::osculating_elements(position, velocity, orbit.epoch_jd, &e))
            << c.reason;
        EXPECT_NEAR(orbit.eccentricity, e.eccentricity, 1e-12) << c.reason;
        EXPECT_NEAR(orbit.inclination_deg, e.inclination_deg, 1e-10) << c.reason;
        EXPECT_LT(angle_difference_deg(orbit.node_deg, e.node_deg), 1e-10) << c.reason;
        EXPECT_LT(angle_difference_deg(orbit.perihelion_argument_deg, e.perihelion_argument_deg),
                  1e-9)
            << c.reason;
        // A comet line carries its perihelion distance, the others a semi-major axis, mean anomaly
        // and mean motion; each is checked against what it states.
        if (orbit.comet) {
            EXPECT_NEAR(orbit.perihelion_distance_au, e.perihelion_distance_au, 1e-12) << c.reason;
        } else {
            EXPECT_NEAR(orbit.semi_major_axis_au, e.semi_major_axis_au, 1e-11) << c.reason;
            EXPECT_LT(angle_difference_deg(orbit.mean_anomaly_deg, e.mean_anomaly_deg), 1e-9)
                << c.reason;
            // The line's n is k / a^1.5 to the rounding of its a (7
            // decimals, so n within 1.5 n 5e-8 / a) and of its own 8 decimals.
            const double rounding =
                1.5 * orbit.mean_motion_deg_per_day * 5e-8 / orbit.semi_major_axis_au + 5e-9;
            // With a = 2.77 and n = 0.214 the bound is 5.8e-9 + 5e-9, about 1.1e-8 degrees a day.
            EXPECT_NEAR(orbit.mean_motion_deg_per_day, e.mean_motion_deg_per_day, rounding)
                << c.reason;
        }
    }
}

// Open orbits and a circle, from the universal solution's state.
struct ConicCase {
    const char* reason;
    // Days are counted from perihelion to the epoch: 50 means it passed 50 days before, -300 that
    // it comes 300 days after, at JD 2460300.5.
    double q_au, e, node_deg, argument_deg, inclination_deg, days_from_perihelion;
};
// No case has an inclination of 0 or 180 degrees or an eccentricity of 0, where the node or the
// perihelion argument would be undefined and could not be compared.
constexpr ConicCase conic_cases[] = {
    {"a parabola, 50 days out", 1.1, 1.0, 40.0, 130.0, 70.0, 50.0},
    {"a hyperbola, 300 days in", 1.6, 1.2, 250.0, 20.0, 120.0, -300.0},
    {"a strong hyperbola at perihelion", 0.5, 4.0, 10.0, 300.0, 5.0, 0.0},
    {"a near-parabolic ellipse", 0.9, 0.9999, 100.0, 200.0, 45.0, 20.0},
};

// A round trip: elements to a conic, conic to a state at the epoch, state back to elements.
TEST(OsculatingElements, OfEveryConic) {
    constexpr double epoch = 2460000.5;
    for (const ConicCase& c : conic_cases) {
        orbpos::UniversalOrbit conic = {};
        ASSERT_TRUE(orbpos::orbit_from_perihelion(c.q_au, c.e, epoch - c.days_from_perihelion,
                                                  c.node_deg, c.argument_deg, c.inclination_deg,
                                                  orbpos::sun_gm_au3_per_day2, &conic));
        double ecliptic_r[3];
        double ecliptic_v[3];
        ASSERT_TRUE(orbpos::universal_position(conic, epoch, ecliptic_r, ecliptic_v));
        // To the ICRF, as the state is given.
        const double c_obl = std::cos(orbpos::j2000_obliquity_rad);
        const double s_obl = std::sin(orbpos::j2000_obliquity_rad);
        // The inverse of the turn in the first test, from ecliptic to equatorial axes.
        const double r[3] = {ecliptic_r[0], c_obl * ecliptic_r[1] - s_obl * ecliptic_r[2],
                             s_obl * ecliptic_r[1] + c_obl * ecliptic_r[2]};
        const double v[3] = {ecliptic_v[0], c_obl * ecliptic_v[1] - s_obl * ecliptic_v[2],
                             s_obl * ecliptic_v[1] + c_obl * ecliptic_v[2]};
        orbpos::OsculatingElements e = {};
        ASSERT_TRUE(orbpos::osculating_elements(r, v, epoch, &e)) << c.reason;
        // Perihelion distance is compared because it is finite for every conic, while a parabola
        // has no finite semi-major axis.
        EXPECT_NEAR(c.q_au, e.perihelion_distance_au, 1e-12) << c.reason;
        EXPECT_NEAR(c.e, e.eccentricity, 1e-11) << c.reason;
        EXPECT_NEAR(c.inclination_deg, e.inclination_deg, 1e-10) << c.reason;
        EXPECT_LT(angle_difference_deg(c.node_deg, e.node_deg), 1e-10) << c.reason;
        EXPECT_LT(angle_difference_deg(c.argument_deg, e.perihelion_argument_deg), 1e-8)
            << c.reason;
        // A millionth of a day is about 0.09 s; doubles near this Julian date are some 5e-10 days
        // apart.
        EXPECT_NEAR(epoch - c.days_from_perihelion, e.perihelion_jd, 1e-6) << c.reason;
    }
}

TEST(OsculatingElements, RefusesNoOrbit) {
    const double zero[3] = {0, 0, 0};
    // Serves as position and velocity at once: parallel vectors have no angular momentum, hence no
    // orbital plane.
    const double radial[3] = {1, 0, 0};
    const double nan_state[3] = {std::nan(""), 0, 0};
    orbpos::OsculatingElements e = {};
    EXPECT_FALSE(orbpos::osculating_elements(zero, radial, 2460000.5, &e));   // at the Sun
    EXPECT_FALSE(orbpos::osculating_elements(radial, radial, 2460000.5, &e)); // a line through it
    EXPECT_FALSE(orbpos::osculating_elements(nan_state, radial, 2460000.5, &e));
}

} // namespace
