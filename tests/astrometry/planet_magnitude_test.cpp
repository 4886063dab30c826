// The magnitudes of the planets, the Moon and the Sun against published
// values and hand calculations (each term with Python's math module,
// outside this program).  tests/astrometry/skyfield_magnitudes.py checks
// the same laws and their edges against Skyfield on a grid.
#include "astrometry/planet_magnitude.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

using namespace orbpos;

// Checks the magnitude laws by feeding fixed geometries to planet_magnitude, moon_magnitude and
// sun_magnitude and comparing the result with a tabulated number. The tables share one convention:
// an expected value of NaN means the call must refuse, returning false. Separate tests cover the
// step before the laws, where Sun-to-planet and observer-to-planet vectors become distances, a
// phase angle and latitudes. The last test runs both steps on extreme inputs with floating-point
// traps enabled, so it has to restore the trap state before it reports.
constexpr double none = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;
constexpr double j2000_jd = 2451545.0;
constexpr double julian_year_days = 365.25;

struct Case {
    Planet planet;
    // Filled by position: distance from the Sun and from the observer in au, phase angle in
    // degrees, the solar and observer latitudes in degrees, then a Julian date. Empty braces leave
    // both latitudes at zero.
    PlanetGeometry geometry;
    double expected; // V, or none for no magnitude
    const char* why;
};

void expect_magnitude(const Case& c, double tolerance) {
    SCOPED_TRACE(c.why);
    // No row expects a magnitude anywhere near this, so a refusing call that still wrote to its
    // output would show in the EXPECT_EQ below.
    double v = 12345;
    const bool has = planet_magnitude(c.planet, c.geometry, &v);
    // NaN compares unequal even to itself, so a refusal row can only be recognised with isnan.
    if (std::isnan(c.expected)) {
        EXPECT_FALSE(has) << v;
        EXPECT_EQ(12345, v) << "the magnitude is left unset";
    } else {
        // A failed ASSERT returns from this helper only; the caller's loop still goes on to its
        // next row.
        ASSERT_TRUE(has);
        EXPECT_NEAR(c.expected, v, tolerance);
    }
}

// Mallama and Hilton's test data (their program's pre-computed magnitudes
// for JPL Horizons geometries, to 0.001 mag, as carried in Skyfield's
// magnitudelib tests): r, delta, alpha, the Uranus latitudes, and V.  The
// paper's program computes its rows beyond the observed phase angles
// too, with a warning; here they have no magnitude.
TEST(PlanetMagnitude, MallamaAndHiltonTestData) {
    // The distances enter as 5 log10(r delta). In the first Jupiter row that is 5 log10(5.4462 x
    // 6.4499) = 7.728, so the published -1.667 leaves -9.395 for the planet at 1 au from both Sun
    // and observer.
    const Case cases[] = {
        {Planet::mercury, {0.413629222334, 0.92644808718613, 90.1662, {}, 0}, 0.181, "Mercury"},
        {Planet::mercury,
         {0.310295423552, 1.32182643625754, 1.1677, {}, 0},
         none,
         "Mercury below 2 degrees (published -2.477 with the warning)"},
        {Planet::mercury,
         {0.448947624811, 0.56004973217883, 178.7284, {}, 0},
         none,
         "Mercury past 170 degrees (published 7.167 with the warning)"},
        {Planet::venus, {0.721480714554, 0.37762511206278, 124.1348, {}, 0}, -4.916, "Venus"},
        {Planet::venus,
         {0.722722540169, 1.71607489554051, 1.3232, {}, 0},
         none,
         "Venus below 2 degrees (published -3.917 with the warning)"},
        {Planet::venus,
         {0.726166592736, 0.28889582420642, 179.1845, {}, 0},
         none,
         "Venus past 179 degrees (published -3.090 with the warning)"},
        {Planet::jupiter, {5.446231815414, 6.44985867459088, 0.2446, {}, 0}, -1.667, "Jupiter"},
        {Planet::jupiter,
         {4.957681473205, 3.95393078136013, 0.3431, {}, 0},
         -2.934,
         "Jupiter near opposition"},
        {Planet::jupiter,
         {5.227587855371, 5.23501920009381, 147.0989, {}, 0},
         none,
         "Jupiter past 130 degrees (published 0.790 with the warning)"},
        {Planet::uranus,
         {18.321003215845, 17.3229728525108, 0.0410, {-20.29, -20.28}, 0},
         5.381,
         "Uranus, southern latitudes"},
        {Planet::uranus,
         {20.096361095266, 21.0888470145276, 0.0568, {1.02, 0.97}, 0},
         6.025,
         "Uranus equator-on"},
        {Planet::uranus,
         {19.38003071775, 11.1884243801383, 161.7728, {-71.16, 55.11}, 0},
         none,
         "Uranus past 154 degrees (published 8.318 with the warning)"},
    };
    for (const Case& c : cases) {
        // Half a unit in the third decimal, the most that rounding can have moved the published
        // figures.
        expect_magnitude(c, 0.0005);
    }
}

// Each law at its edges, worked out by hand from the paper's equations.
TEST(PlanetMagnitude, EdgesOfTheLawsByHand) {
    // 2451545 - 3652.5 = JD 2447892.5. The 1970 row takes off 20 more Julian years and lands on JD
    // 2440587.5.
    const double year_1990 = j2000_jd - 10 * julian_year_days;
    // Limits are inclusive: a row exactly on a limit has a magnitude, and its neighbour a
    // millionth of a degree outside has none. The Neptune rows for 1990 and 1970 share their
    // distances and phase, so their difference of 0.054 mag comes from the date alone: 5
    // log10(29.9 x 29.0) = 14.690 leaves -6.944 and -6.890.
    const Case cases[] = {
        {Planet::mercury, {0.4, 0.9, 2.0, {}, 0}, -2.711198172700101, "Mercury at 2 degrees"},
        {Planet::mercury, {0.4, 0.9, 1.999999, {}, 0}, none, "Mercury just below 2"},
        {Planet::mercury, {0.4, 0.9, 170.0, {}, 0}, 6.460879209236422, "Mercury at 170"},
        {Planet::mercury, {0.4, 0.9, 170.000001, {}, 0}, none, "Mercury just past 170"},
        {Planet::venus, {0.72, 0.3, 163.7, {}, 0}, -3.920938929645363, "Venus at 163.7: eq. 4"},
        {Planet::venus, {0.72, 0.3, 179.0, {}, 0}, -3.060627304245319, "Venus at 179"},
        {Planet::venus, {0.72, 0.3, 179.000001, {}, 0}, none, "Venus just past 179"},
        {Planet::mars, {1.5, 1.0, 50.0, {}, 0}, 0.08745629527840626, "Mars at 50: eq. 6"},
        {Planet::mars, {1.5, 1.0, 60.0, {}, 0}, 0.20985629527840632, "Mars at 60: eq. 7"},
        {Planet::mars, {1.5, 1.0, 120.0, {}, 0}, 2.386656295278407, "Mars at 120"},
        {Planet::mars, {1.5, 1.0, 120.000001, {}, 0}, none, "Mars just past 120"},
        {Planet::jupiter, {5.2, 4.2, 130.0, {}, 0}, -0.17071504070543853, "Jupiter at 130: eq. 9"},
        {Planet::jupiter, {5.2, 4.2, 130.000001, {}, 0}, none, "Jupiter just past 130"},
        {Planet::saturn,
         {9.5, 8.5, 5.0, {20, 18}, 0},
         0.15834233694015865,
         "Saturn, tilt sqrt(20 x 18)"},
        {Planet::saturn,
         {9.5, 8.5, 5.0, {-20, -18}, 0},
         0.15834233694015865,
         "Saturn from the south: the same tilt"},
        {Planet::saturn,
         {9.5, 8.5, 3.0, {5, -2}, 0},
         0.699712655015702,
         "Saturn, Sun and Earth on opposite sides: no tilt"},
        {Planet::saturn, {9.5, 8.5, 0.5, {27, 27}, 0}, -0.249533100378299, "Saturn at tilt 27"},
        {Planet::saturn, {9.5, 8.5, 0.5, {27.0001, 27.0001}, 0}, none, "Saturn past tilt 27"},
        {Planet::saturn, {9.5, 8.5, 6.500001, {5, 5}, 0}, none, "Saturn past 6.5 degrees"},
        {Planet::uranus, {19.4, 11.2, 154.0, {}, 0}, 8.067818763002037, "Uranus at 154"},
        {Planet::uranus, {19.4, 11.2, 154.000001, {}, 0}, none, "Uranus just past 154"},
        {Planet::neptune,
         {29.9, 29.0, 1.9, {}, year_1990},
         7.746345931116928,
         "Neptune in 1990, eq. 16 fading"},
        {Planet::neptune,
         {29.9, 29.0, 1.9, {}, year_1990 - 20 * julian_year_days},
         7.8003459311169285,
         "Neptune in 1970: the constant before 1980"},
        {Planet::neptune,
         {29.9, 29.0, 2.0, {}, j2000_jd},
         7.708618611116928,
         "Neptune at 2 degrees from 2000 on: eq. 17 on eq. 16's -6.998"},
        {Planet::neptune,
         {29.9, 29.0, 2.0, {}, j2000_jd - 0.5},
         none,
         "Neptune's phase law, not before 2000"},
        {Planet::neptune,
         {29.9, 29.0, 133.14, {}, j2000_jd + 20 * julian_year_days},
         10.452744476848927,
         "Neptune at 133.14 in 2020, eq. 16 held at -7.00"},
        {Planet::neptune, {29.9, 29.0, 133.140001, {}, j2000_jd}, none, "Neptune past 133.14"},
    };
    for (const Case& c : cases) {
        // The expected values carry full double precision, so only rounding in the last digits is
        // allowed for.
        expect_magnitude(c, 1e-12);
    }
}

// Allen's lunar law and the Sun's V at 1 au, by hand; the Moon's mean
// distance 384400 km is 0.0025695552898... au.
TEST(PlanetMagnitude, MoonAndSunByHand) {
    // Written as a quotient rather than a rounded decimal, because the rows at this distance
    // expect the bare phase law to 1e-12.
    const double mean_au = 384400.0 / 149597870.7;
    // The distances count relative to 1 au and the mean distance. In the perihelion row they add 5
    // log10(0.983 x 0.00242 / 0.00256956) = -0.167, and the 10 degree phase adds 0.260, which
    // takes -12.73 to -12.637.
    const struct {
        double r_au, delta_au, phase_deg, expected;
        const char* why;
    } moons[] = {
        {1.0, mean_au, 0.0, -12.73, "full at 1 au and the mean distance"},
        {1.0, mean_au, 90.0, -10.12756, "quarter"},
        {1.0, mean_au, 150.0, -6.805, "the law's last phase"},
        {0.983, 0.00242, 10.0, -12.63740541569131, "perihelion, near perigee"},
        {1.0, mean_au, 150.000001, none, "past 150 degrees"},
        {1.0, mean_au, -1.0, none, "a negative phase angle"},
        {0.0, mean_au, 10.0, none, "at the Sun"},
    };
    for (const auto& c : moons) {
        SCOPED_TRACE(c.why);
        double v = 0;
        const bool has = moon_magnitude(c.r_au, c.delta_au, c.phase_deg, &v);
        // Unlike in expect_magnitude, a failure here leaves the whole test, so the remaining Moon
        // rows and the Sun's table would not run.
        ASSERT_EQ(!std::isnan(c.expected), has);
        if (has) {
            EXPECT_NEAR(c.expected, v, 1e-12);
        }
    }
    // Distance is the only input: at 9.5 au, 5 log10(9.5) = 4.889 dims -26.76 to -21.871. Zero,
    // negative and infinite distances have no usable logarithm and must be refused.
    const struct {
        double delta_au, expected;
    } suns[] = {
        {1.0, -26.76},
        {0.983, -26.797232410839325},
        {1.0167, -26.7240358822148},
        {9.5, -21.871381973555764},
        {0.0, none},
        {-1.0, none},
        {std::numeric_limits<double>::infinity(), none},
    };
    for (const auto& c : suns) {
        SCOPED_TRACE(c.delta_au);
        double v = 0;
        const bool has = sun_magnitude(c.delta_au, &v);
        ASSERT_EQ(!std::isnan(c.expected), has);
        if (has) {
            EXPECT_NEAR(c.expected, v, 1e-12);
        }
    }
}

// Directions built at known latitudes about the IAU poles: toward the Sun
// (or the observer) cos(lat) e + sin(lat) p, p the pole, e a unit vector
// on its equator.  Uranus's planetographic latitude by hand from its radii
// 25559 and 24973 km: 45 -> 46.32845706366862, -30 -> -31.16402235525403.
TEST(PlanetMagnitude, SubLatitudesFromBuiltDirections) {
    // Saturn's rows expect the planetocentric angle back unchanged. Uranus's expect its tangent
    // scaled by (25559 / 24973) squared, about 1.0475, so 45 becomes 46.328 while the pole stays
    // at 90.
    const struct {
        bool saturn;
        double ra_deg, dec_deg, centric_deg, expected_deg;
    } cases[] = {
        {true, 40.589, 83.537, 0.0, 0.0},
        {true, 40.589, 83.537, 26.73, 26.73},
        {true, 40.589, 83.537, -12.5, -12.5},
        {true, 40.589, 83.537, 90.0, 90.0},
        {false, 257.311, -15.175, 45.0, 46.32845706366862},
        {false, 257.311, -15.175, -30.0, -31.16402235525403},
        {false, 257.311, -15.175, -90.0, -90.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centric_deg);
        const double ra = c.ra_deg * pi / 180;
        const double dec = c.dec_deg * pi / 180;
        const double pole[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra),
                                std::sin(dec)};
        // On the equator: the pole crossed with the x axis, normalised.
        const double across = std::hypot(pole[2], pole[1]);
        // The dot product with the pole is p1 p2 - p2 p1 = 0, which puts this vector on the
        // equator. A pole along the x axis would make the divisor zero, so a new row needs a pole
        // away from that axis.
        const double equator[3] = {0.0, pole[2] / across, -pole[1] / across};
        const double lat = c.centric_deg * pi / 180;
        double toward[3];
        double sun_to_planet[3];
        double observer_to_planet[3];
        for (int i = 0; i < 3; ++i) {
            toward[i] = std::cos(lat) * equator[i] + std::sin(lat) * pole[i];
            // The functions take vectors that end at the planet, while the latitudes belong to the
            // directions leaving it, hence the minus signs. The unequal lengths 9.5 and 8.5 check
            // that only direction matters.
            sun_to_planet[i] = -9.5 * toward[i];
            observer_to_planet[i] = -8.5 * toward[i];
        }
        const SubLatitudes got = c.saturn ? saturn_ring_latitudes(sun_to_planet, observer_to_planet)
                                          : uranus_sub_latitudes(sun_to_planet, observer_to_planet);
        // Sun and observer lie in the same direction from the planet, so one expected value serves
        // both latitudes.
        EXPECT_NEAR(c.expected_deg, got.solar_deg, 1e-9);
        EXPECT_NEAR(c.expected_deg, got.observer_deg, 1e-9);
    }
}

// The geometry from two vectors: a planet at opposition and at quadrature.
TEST(PlanetMagnitude, GeometryFromVectors) {
    const double at_opposition[3] = {5.2, 0.0, 0.0};
    // The Sun is the origin and the observer sits at (1, 0, 0), so 5.2 - 1 = 4.2 and both vectors
    // point the same way, giving a phase angle of zero.
    const double seen_at_opposition[3] = {4.2, 0.0, 0.0};
    PlanetGeometry g = planet_geometry(Planet::jupiter, at_opposition, seen_at_opposition, 0);
    EXPECT_NEAR(5.2, g.r_au, 1e-15);
    EXPECT_NEAR(4.2, g.delta_au, 1e-15);
    EXPECT_NEAR(0.0, g.phase_deg, 1e-12);
    // The Earth at (0, 1, 0), Mars at (1.5, 0, 0): the phase angle is
    // atan(1 / 1.5), 33.690067525979785 degrees.
    const double mars[3] = {1.5, 0.0, 0.0};
    // Mars minus the Earth: (1.5, 0, 0) - (0, 1, 0), of length sqrt(2.25 + 1) = 1.803.
    const double seen_mars[3] = {1.5, -1.0, 0.0};
    g = planet_geometry(Planet::mars, mars, seen_mars, 0);
    EXPECT_NEAR(std::sqrt(3.25), g.delta_au, 1e-15);
    EXPECT_NEAR(33.690067525979785, g.phase_deg, 1e-12);
    EXPECT_EQ(0.0, g.latitudes.solar_deg) << "only Saturn and Uranus have latitudes";
}

// Inputs no law can take, with the floating-point traps on: no fault, no
// magnitude.
TEST(PlanetMagnitude, HostileInputsGiveNoMagnitudeAndNoFault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = std::numeric_limits<double>::max();
    // Every row must be refused for all seven planets. That includes the bad latitudes, which have
    // to stop planets such as Mars whose law is exercised above with the latitudes left at zero.
    const PlanetGeometry refused[] = {
        {nan, 1, 10, {}, j2000_jd},        {1, nan, 10, {}, j2000_jd},
        {0, 1, 10, {}, j2000_jd},          {1, -1, 10, {}, j2000_jd},
        {inf, 1, 10, {}, j2000_jd},        {1, 1, nan, {}, j2000_jd},
        {1, 1, -0.1, {}, j2000_jd},        {1, 1, 180.5, {}, j2000_jd},
        {1, 1, 1, {huge, huge}, j2000_jd}, {1, 1, 1, {nan, 0}, j2000_jd},
        {1, 1, 1, {0, -90.5}, j2000_jd},
    };
    // Flags left by earlier code must go first, or the fetestexcept below would report them as
    // faults of these calls.
    std::feclearexcept(FE_ALL_EXCEPT);
    // feenableexcept is a glibc extension that returns -1 on failure. Once it succeeds, an
    // overflow, invalid operation or division by zero raises SIGFPE. Underflow and inexact results
    // stay untrapped, as ordinary rounding causes them.
    ASSERT_NE(-1, feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
    // Counts wrong answers of both kinds, so that no gtest expectation has to run while the traps
    // are on.
    int given = 0;
    for (const PlanetGeometry& g : refused) {
        for (const Planet planet : {Planet::mercury, Planet::venus, Planet::mars, Planet::jupiter,
                                    Planet::saturn, Planet::uranus, Planet::neptune}) {
            double v = 0;
            given += planet_magnitude(planet, g, &v) ? 1 : 0;
        }
    }
    double v = 0;
    given += planet_magnitude(Planet::neptune, {30, 29, 1.0, {}, nan}, &v) ? 1 : 0;
    // The count is reversed from here to the -huge line: these inputs are finite and must give a
    // magnitude. Mars's rows do not depend on the date, and Neptune's brightness is constant at
    // both far ends of time.
    given += planet_magnitude(Planet::mars, {1.5, 1.0, 10.0, {}, huge}, &v) ? 0 : 1;
    given += planet_magnitude(Planet::neptune, {30, 29, 1.0, {}, huge}, &v) ? 0 : 1;
    given += planet_magnitude(Planet::neptune, {30, 29, 1.0, {}, -huge}, &v) ? 0 : 1;
    // Squaring 1e300 overflows and squaring 1e-200 underflows to zero, so a plain sum of squares
    // would fault or lose the length. The zero vector has no direction at all.
    const double vectors[][3] = {
        {nan, 1, 1}, {1e300, 1, 1}, {0, 0, 0}, {1e-200, 0, 0}, {-inf, 0, 0},
    };
    const double sane[3] = {9.5, 0.1, 0.2};
    for (const auto& vector : vectors) {
        for (const Planet planet : {Planet::saturn, Planet::uranus}) {
            // The bool adds 1 for each magnitude wrongly given. The bad vector stands first for
            // the Sun's side, then for the observer's, with a sound one opposite.
            given += planet_magnitude(planet, planet_geometry(planet, vector, sane, j2000_jd), &v);
            given += planet_magnitude(planet, planet_geometry(planet, sane, vector, j2000_jd), &v);
        }
    }
    // Finite distances whose product leaves the range of a double, upward here and downward in the
    // next line, must still give a magnitude.
    given += moon_magnitude(huge, huge, 10, &v) ? 0 : 1;
    given += moon_magnitude(1e-300, 1e-300, 10, &v) ? 0 : 1;
    given += sun_magnitude(1e-300, &v) ? 0 : 1;
    given += moon_magnitude(nan, 1, 10, &v) || sun_magnitude(nan, &v) ? 1 : 0;
    // The flags are read and the traps switched off before the expectations, so that gtest's own
    // reporting runs in the default floating-point state.
    const int traps = fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(0, traps);
    EXPECT_EQ(0, given) << "a refused input gave a magnitude, or a finite one none";
}

} // namespace
