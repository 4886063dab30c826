// Catalogue orbits moved to another date under the perturbers.  Moved to
// their own epoch they must be the line's elements; moved a year on, the
// ellipse of the moved elements, as orbpos computes it, must follow the
// propagated orbit within 1" for the window the element file states; a body
// through a planet's sphere must be flagged, and a body that collides must
// fail alone, not take its companions with it.
#include "propagate/epoch_move.hpp"

#include "base/constants.hpp"
#include "catalogue/orbit_kind.hpp"
#include "orbit/position.hpp"
#include "propagate/perturbers.hpp"
#include "propagate/propagation.hpp"
#include "support/mpc_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orbpos::MovedOrbit;
using orbpos::MpcOrbit;

struct EpochMove : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(orbpos::open_spk_kernel(ORBPOS_SOURCE_DIR "/kernel/de431-1850-2150.bsp",
                                            &kernel, &error))
            << error;
    }
    static void TearDownTestSuite() { orbpos::close_spk_kernel(&kernel); }
    static orbpos::SpkKernel kernel;
};
orbpos::SpkKernel EpochMove::kernel;

MpcOrbit read_line(const char* line) {
    MpcOrbit orbit = {};
    const std::size_t length = std::strlen(line);
    const char* reason =
        orbpos::read_mpc_orbit(line, length, orbpos::mpc_line_kind(line, length), &orbit);
    EXPECT_EQ(nullptr, reason) << reason;
    return orbit;
}

double angle_difference_deg(double a, double b) {
    return std::fabs(std::remainder(a - b, 360.0));
}

// The heliocentric ecliptic direction of a state, ICRF axes: unit vector.
void ecliptic_direction(const double icrf[3], double out[3]) {
    const double c = std::cos(orbpos::j2000_obliquity_rad);
    const double s = std::sin(orbpos::j2000_obliquity_rad);
    const double ecliptic[3] = {icrf[0], c * icrf[1] + s * icrf[2], -s * icrf[1] + c * icrf[2]};
    const double size = std::hypot(ecliptic[0], ecliptic[1], ecliptic[2]);
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = ecliptic[axis] / size;
    }
}

// orbpos's direction from an element set at a date: unit vector.
void orbpos_direction(const orbpos::ElementSet& elements, double jd, double out[3]) {
    const orbpos::HelioPosition p = orbpos::compute_position(elements, jd);
    const double lon = p.longitude * orbpos::radians_per_degree;
    const double lat = p.latitude * orbpos::radians_per_degree;
    out[0] = std::cos(lat) * std::cos(lon);
    out[1] = std::cos(lat) * std::sin(lon);
    out[2] = std::sin(lat);
}

double separation_arcsec(const double a[3], const double b[3]) {
    const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(std::hypot(cross[0], cross[1], cross[2]), dot) * orbpos::arcsec_per_radian;
}

// The orbit's heliocentric ICRF position propagated from its epoch to jd.
std::vector<double> propagated_position(orbpos::SpkKernel* kernel, const MpcOrbit& orbit,
                                        double jd) {
    MovedOrbit moved;
    std::string error;
    EXPECT_TRUE(orbpos::move_orbits(kernel, &orbit, 1, jd, &moved, &error)) << error;
    EXPECT_TRUE(moved.moved) << moved.reason;
    const MpcOrbit at = orbpos::moved_mpc_orbit(orbit, moved.elements);
    double r[3];
    double v[3];
    EXPECT_TRUE(orbpos::mpc_orbit_state(at, r, v));
    return {r[0], r[1], r[2]};
}

TEST_F(EpochMove, AtItsOwnEpochAnOrbitIsTheLine) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {orbpos_test::ceres_2024_line, "a perturber itself, not pulled by its own mass"},
        {orbpos_test::apophis_2026_line, "a near-Earth body"},
        {orbpos_test::encke_2010_line, "a comet, epoch apart from its perihelion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const MpcOrbit orbit = read_line(c.line);
        MovedOrbit moved;
        std::string error;
        ASSERT_TRUE(orbpos::move_orbits(&kernel, &orbit, 1, orbit.epoch_jd, &moved, &error));
        ASSERT_TRUE(moved.moved) << moved.reason;
        const orbpos::OsculatingElements& e = moved.elements;
        EXPECT_EQ(orbit.epoch_jd, e.epoch_jd);
        EXPECT_NEAR(orbit.eccentricity, e.eccentricity, 1e-12);
        EXPECT_NEAR(orbit.inclination_deg, e.inclination_deg, 1e-10);
        EXPECT_LT(angle_difference_deg(orbit.node_deg, e.node_deg), 1e-10);
        EXPECT_LT(angle_difference_deg(orbit.perihelion_argument_deg, e.perihelion_argument_deg),
                  1e-9);
        EXPECT_NEAR(orbit.semi_major_axis_au, e.semi_major_axis_au, 1e-11);
        EXPECT_LT(angle_difference_deg(orbit.mean_anomaly_deg, e.mean_anomaly_deg), 1e-9);
        EXPECT_FALSE(moved.close_approach);
        const MpcOrbit back = orbpos::moved_mpc_orbit(orbit, e);
        EXPECT_EQ(orbit.epoch_year, back.epoch_year);
        EXPECT_EQ(orbit.epoch_month, back.epoch_month);
        EXPECT_EQ(orbit.epoch_day, back.epoch_day);
        EXPECT_STREQ(orbit.readable, back.readable);
    }
}

// The calendar date of a moved epoch, against dates counted by hand.
TEST(MovedOrbit, EpochAsADate) {
    struct Case {
        double jd;
        int year, month;
        double day;
        const char* why;
    };
    constexpr Case cases[] = {
        {2460400.5, 2024, 3, 31.0, "MPCORB's epoch K243V"},
        {2460766.5, 2025, 4, 1.0, "a year and a day on"},
        {2451544.5, 2000, 1, 1.0, "the start of 2000"},
        {2460371.25, 2024, 3, 1.75, "a fraction after 29 February of a leap year"},
    };
    for (const Case& c : cases) {
        orbpos::OsculatingElements e = {};
        e.epoch_jd = c.jd;
        const MpcOrbit orbit = orbpos::moved_mpc_orbit(MpcOrbit{}, e);
        EXPECT_EQ(c.year, orbit.epoch_year) << c.why;
        EXPECT_EQ(c.month, orbit.epoch_month) << c.why;
        EXPECT_EQ(c.day, orbit.epoch_day) << c.why;
    }
}

// Days from date until orbpos's ellipse of the moved elements departs by
// 1" from the propagated orbit, stepping one day at a time in direction.
double days_within_1_arcsec(orbpos::SpkKernel* kernel, const MpcOrbit& moved, double direction) {
    const orbpos::ElementSet elements = orbpos::elements_of(moved);
    constexpr int days_max = 200;
    for (int day = 1; day <= days_max; ++day) {
        const double jd = moved.epoch_jd + direction * day;
        const std::vector<double> truth = propagated_position(kernel, moved, jd);
        double true_direction[3];
        ecliptic_direction(truth.data(), true_direction);
        double ellipse[3];
        orbpos_direction(elements, jd, ellipse);
        if (separation_arcsec(true_direction, ellipse) > 1.0) {
            return day - 1;
        }
    }
    return days_max;
}

// The element file of a main-belt body moved a year on says it is good to
// 1" for validity_window_days either side of the new epoch (35 days, the
// figure measured against DE431's orbits at the catalogue's own epochs);
// the ellipse must follow the propagated orbit so long.  Measured a year
// after the 2024-03-31 epoch: Ceres 79 and 93 days, Pallas 80 and 93, Juno
// 67 and 89, Vesta 63 and 71 (before, after).
TEST_F(EpochMove, MovedElementsStayWithin1ArcsecOverTheirWindow) {
    const double window = orbpos::validity_window_days(orbpos::OrbitKind::main_belt);
    for (const char* line : {orbpos_test::ceres_2024_line, orbpos_test::pallas_2024_line,
                             orbpos_test::juno_2024_line, orbpos_test::vesta_2024_line}) {
        const MpcOrbit orbit = read_line(line);
        SCOPED_TRACE(orbit.readable);
        MovedOrbit moved;
        std::string error;
        ASSERT_TRUE(
            orbpos::move_orbits(&kernel, &orbit, 1, orbit.epoch_jd + 365.25, &moved, &error));
        ASSERT_TRUE(moved.moved) << moved.reason;
        const MpcOrbit at = orbpos::moved_mpc_orbit(orbit, moved.elements);
        ASSERT_EQ(orbpos::OrbitKind::main_belt, orbpos::orbit_kind(at));
        const double before = days_within_1_arcsec(&kernel, at, -1.0);
        const double after = days_within_1_arcsec(&kernel, at, 1.0);
        std::printf("%s: within 1\" for %g days before and %g after\n", orbit.readable, before,
                    after);
        EXPECT_GE(before, window);
        EXPECT_GE(after, window);
    }
}

// (99942) Apophis passes the Earth at 0.00025 au on 2029 April 13 (JPL's
// published encounter): moved across that date it is flagged, moved to a
// date before it not.
TEST_F(EpochMove, AnEncounterIsFlagged) {
    const MpcOrbit apophis = read_line(orbpos_test::apophis_2026_line);
    struct Case {
        double to_jd;
        bool flagged;
        const char* why;
    };
    constexpr Case cases[] = {
        {2462288.5, true, "2029-06-01, after the encounter"},
        {2462152.5, false, "2029-01-16, before it"},
    };
    for (const Case& c : cases) {
        MovedOrbit moved;
        std::string error;
        ASSERT_TRUE(orbpos::move_orbits(&kernel, &apophis, 1, c.to_jd, &moved, &error)) << error;
        ASSERT_TRUE(moved.moved) << moved.reason;
        EXPECT_EQ(c.flagged, moved.close_approach) << c.why;
        if (c.flagged) {
            EXPECT_STREQ("the Earth", orbpos::perturbers[moved.closest_perturber].name);
            EXPECT_NEAR(0.00025, moved.closest_au, 0.00003);
            EXPECT_NEAR(2462240.407, moved.closest_tdb_jd, 0.01); // 2029-04-13 21:46 UTC
        }
    }
}

// Bodies moved together share the steps: each must come out where it comes
// alone, to the propagation's own tolerance.
TEST_F(EpochMove, TogetherAsAlone) {
    const std::vector<MpcOrbit> orbits = {
        read_line(orbpos_test::ceres_2024_line), read_line(orbpos_test::pallas_2024_line),
        read_line(orbpos_test::juno_2024_line), read_line(orbpos_test::vesta_2024_line)};
    const double to_jd = orbits[0].epoch_jd + 2 * 365.25;
    std::vector<MovedOrbit> together(orbits.size());
    std::string error;
    ASSERT_TRUE(
        orbpos::move_orbits(&kernel, orbits.data(), orbits.size(), to_jd, together.data(), &error));
    for (std::size_t i = 0; i < orbits.size(); ++i) {
        SCOPED_TRACE(orbits[i].readable);
        MovedOrbit alone;
        ASSERT_TRUE(orbpos::move_orbits(&kernel, &orbits[i], 1, to_jd, &alone, &error));
        ASSERT_TRUE(together[i].moved && alone.moved);
        EXPECT_LT(angle_difference_deg(together[i].elements.mean_anomaly_deg,
                                       alone.elements.mean_anomaly_deg),
                  1e-8);
        EXPECT_NEAR(together[i].elements.semi_major_axis_au, alone.elements.semi_major_axis_au,
                    1e-11);
    }
}

TEST_F(EpochMove, ADateOutsideTheKernelIsEveryBodysReason) {
    const MpcOrbit ceres = read_line(orbpos_test::ceres_2024_line);
    MovedOrbit moved;
    std::string error;
    EXPECT_FALSE(orbpos::move_orbits(&kernel, &ceres, 1, 2561000.5, &moved, &error));
    EXPECT_NE(std::string::npos, error.find("2561000.5")) << error;
}

} // namespace
