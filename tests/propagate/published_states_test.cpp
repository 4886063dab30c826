// The propagation against states JPL published, integrated by JPL's own
// codes under their full models (DE440/DE441, sixteen asteroids, the
// planets' relativity, the Earth's figure, non-gravitational forces):
//   - (5303) Parijskij, a main-belt body that passes Ceres at 0.0055 au in
//     1996: JPL Horizons' barycentric state at TDB JD 2449718.5 and JPL's
//     small-body code's heliocentric position ten years later (TDB JD
//     2453371.5), as the ASSIST project's unit test 5303_Ceres quotes them;
//   - Pluto's system as a body without mass, from DE431's own Pluto
//     (the planetary kernel), ten years either way;
//   - (99942) Apophis through its passage by the Earth on 2029-04-13, JPL's
//     small-body code's heliocentric states at TDB JD 2462138.536 and a
//     year on, as the ASSIST unit test apophis quotes them.
#include "propagate/propagation.hpp"

#include "base/constants.hpp"
#include "propagate/perturbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using orbpos::ForceModel;
using orbpos::PropagatedBody;

constexpr double arcsec_per_radian = 206264.80624709636;
constexpr double tenth_arcsec_at_1_au_km = 0.1 / arcsec_per_radian * orbpos::km_per_au;

struct PublishedStates : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(orbpos::open_spk_kernel(ORBPOS_SOURCE_DIR "/kernel/de431-1850-2150.bsp",
                                            &kernel, &error))
            << error;
    }
    static void TearDownTestSuite() { orbpos::close_spk_kernel(&kernel); }

    // A body of the kernel from the barycentre, au and au/day.
    static void body_state(int naif_id, double jd, double position[3], double velocity[3]) {
        orbpos::SpkState state = {};
        std::string error;
        ASSERT_TRUE(orbpos::spk_state(&kernel, naif_id, 0, jd, 0.0, &state, &error)) << error;
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] = state.position_km[axis] / orbpos::km_per_au;
            velocity[axis] =
                state.velocity_km_per_s[axis] * orbpos::seconds_per_day / orbpos::km_per_au;
        }
    }

    static orbpos::SpkKernel kernel;
};
orbpos::SpkKernel PublishedStates::kernel;

constexpr int naif_sun = 10;

double distance_km(const double a[3], const double b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) * orbpos::km_per_au;
}

// (5303) Parijskij.  The barycentres of DE440, the frame of the first state,
// and of DE431 differ: the second date's two states give DE440's Sun there,
// 117.8 km from DE431's; the offset is taken as the same at the first date.
// Measured: 66.3 km at the end, 2356 km without the offset.
TEST_F(PublishedStates, AMainBeltBodyTenYearsThroughAnEncounterWithCeres) {
    constexpr double from_jd = 2449718.5;
    constexpr double to_jd = 2453371.5;
    const double barycentric_start[6] = {-2.232847879711731E+00, 1.574146331186095E+00,
                                         8.329414259670296E-01,  -6.247432571575564E-03,
                                         -7.431073424167182E-03, -3.231725223736132E-03};
    const double barycentric_end[3] = {-2.656522667009432E+00, 8.168437454347069E-01,
                                       4.947270505430544E-01};
    const double heliocentric_end[3] = {-398052983.0882521 / orbpos::km_per_au,
                                        122233037.4686653 / orbpos::km_per_au,
                                        74042102.86177272 / orbpos::km_per_au};
    double sun[3];
    double sun_velocity[3];
    body_state(naif_sun, to_jd, sun, sun_velocity);
    double offset[3]; // DE440's Sun less DE431's
    for (int axis = 0; axis < 3; ++axis) {
        offset[axis] = barycentric_end[axis] - heliocentric_end[axis] - sun[axis];
    }
    const double zero[3] = {0, 0, 0};
    EXPECT_NEAR(117.8, distance_km(offset, zero), 0.1);
    double position[3];
    double velocity[3];
    for (int axis = 0; axis < 3; ++axis) {
        position[axis] = barycentric_start[axis] - offset[axis];
        velocity[axis] = barycentric_start[3 + axis];
    }
    PropagatedBody body = orbpos::start_body(position, velocity, -1);
    std::string error;
    ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, from_jd, to_jd, &body, 1, nullptr,
                                  &error))
        << error;
    double heliocentric[3];
    for (int axis = 0; axis < 3; ++axis) {
        heliocentric[axis] = body.position_au[axis] - sun[axis];
    }
    EXPECT_LT(distance_km(heliocentric, heliocentric_end), tenth_arcsec_at_1_au_km);
    // The encounter: Ceres at 0.0055 au in 1996 September.
    EXPECT_TRUE(orbpos::had_close_approach(body));
    ASSERT_GE(body.closest_perturber, 0);
    EXPECT_STREQ("Ceres", orbpos::perturbers[body.closest_perturber].name);
    EXPECT_NEAR(0.0055, body.closest_au, 0.0002);
    EXPECT_NEAR(2450337.0, body.closest_tdb_jd, 2.0);
}

// Pluto's system under the Sun, the planets and the asteroids, against
// DE431's Pluto: 0.1" as seen from the Sun (some 2,400 km at 34 au).
// Measured: 86 km ten years back, 66 km ten years on.
TEST_F(PublishedStates, ADistantBodyTenYearsEitherWay) {
    constexpr double epoch_jd = 2460400.5;
    double position[3];
    double velocity[3];
    body_state(9, epoch_jd, position, velocity);
    for (const double years : {-10.0, 10.0}) {
        const double to_jd = epoch_jd + years * 365.25;
        PropagatedBody body = orbpos::start_body(position, velocity, 10);
        std::string error;
        ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, epoch_jd, to_jd, &body, 1,
                                      nullptr, &error))
            << error;
        double pluto[3];
        double pluto_velocity[3];
        double sun[3];
        double sun_velocity[3];
        body_state(9, to_jd, pluto, pluto_velocity);
        body_state(naif_sun, to_jd, sun, sun_velocity);
        const double off_km = distance_km(body.position_au, pluto);
        const double from_sun_km = distance_km(pluto, sun);
        EXPECT_LT(off_km / from_sun_km * arcsec_per_radian, 0.1) << years << " years";
        EXPECT_LT(off_km, 2 * tenth_arcsec_at_1_au_km) << years << " years";
        EXPECT_FALSE(orbpos::had_close_approach(body)) << years << " years";
    }
}

// Apophis by gravity alone: JPL's orbit carries a radial and a transverse
// non-gravitational acceleration (A1 5.0e-13, A2 -2.9e-14 au/day^2) that
// this model leaves out, with the Earth's figure and DE441's planets; the
// passage within 38,000 km magnifies what precedes it some 10^4 times (a
// kilometre at the start moves the end 11,700 km).  Measured: the Earth's
// centre at 37,970 km, TDB 2029-04-13 21:46:04, JPL giving 38,000 km at
// 21:46 UTC (21:47:09 TDB); the end 188,500 km off JPL's.
TEST_F(PublishedStates, ANearEarthBodyThroughItsPassageByTheEarth) {
    constexpr double from_jd = 2.4621385359989386E+06;
    constexpr double to_jd = 2.4625030372426095E+06;
    const double heliocentric_start[6] = {-5.5946538550488512E-01, 8.5647564757574512E-01,
                                          3.0415066217102493E-01,  -1.3818324735921638E-02,
                                          -6.0088275597939191E-03, -2.5805044631309632E-03};
    const double heliocentric_end[3] = {1.7028330901729331E-02, 1.2193934090901304E+00,
                                        4.7823589236374386E-01};
    double sun[3];
    double sun_velocity[3];
    body_state(naif_sun, from_jd, sun, sun_velocity);
    double position[3];
    double velocity[3];
    for (int axis = 0; axis < 3; ++axis) {
        position[axis] = heliocentric_start[axis] + sun[axis];
        velocity[axis] = heliocentric_start[3 + axis] + sun_velocity[axis];
    }
    PropagatedBody body = orbpos::start_body(position, velocity, -1);
    std::string error;
    ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, from_jd, to_jd, &body, 1, nullptr,
                                  &error))
        << error;
    EXPECT_TRUE(orbpos::had_close_approach(body));
    ASSERT_GE(body.closest_perturber, 0);
    EXPECT_STREQ("the Earth", orbpos::perturbers[body.closest_perturber].name);
    EXPECT_NEAR(38000.0, body.closest_au * orbpos::km_per_au, 300.0);
    constexpr double passage_tdb_jd = 2462240.5 - (2.0 + 14.0 / 60 - 69.184 / 3600) / 24;
    EXPECT_NEAR(passage_tdb_jd, body.closest_tdb_jd, 3.0 / 1440);
    body_state(naif_sun, to_jd, sun, sun_velocity);
    double heliocentric[3];
    for (int axis = 0; axis < 3; ++axis) {
        heliocentric[axis] = body.position_au[axis] - sun[axis];
    }
    EXPECT_LT(distance_km(heliocentric, heliocentric_end), 250000.0);
    // Back again to the start through the passage, which magnifies the
    // rounding too: within ten metres (measured 0.9 m).
    ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, to_jd, from_jd, &body, 1, nullptr,
                                  &error))
        << error;
    EXPECT_LT(distance_km(body.position_au, position) * 1000.0, 10.0);
}

} // namespace
