// The perturbed propagation against the Swiss Ephemeris files of the four
// first minor planets (their JPL DE431-based integrations, read through
// libswe for tests only), heliocentric, geometric, ICRF:
//   - Juno (no perturber), and Ceres and Vesta with themselves left out of
//     the perturbers: a state fitted by least squares to the files'
//     positions of twenty years meets them within 0.1" as seen from 1 au
//     (72.5 km) over the twenty years; fitted to one year, it holds ten
//     years either way within 0.2" from 1 au.  The files' positions depart
//     from the best propagated orbit by some 15 km rms for Juno (a wave of up to
//     40 km in x, some fifty days long, that no choice of perturbers
//     changes), 4 km for Ceres and Vesta; a year's fit carries that into
//     its motion, 80 km at ten years.  Leaving the Moon out gives
//     700 km;
//   - the Minor Planet Center's lines of the four (epoch 2024-03-31) stay
//     within 0.5" of the files' geocentric directions five years either
//     way, the Earth from the planetary kernel.
// The files' velocities are not used: they disagree with the files' own
// positions by some 5 mm/s.
#include "base/constants.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "propagate/orbit_state.hpp"
#include "propagate/perturbers.hpp"
#include "propagate/propagation.hpp"
#include "support/mpc_lines.hpp"

#include <Eigen/Dense>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orbpos::ForceModel;
using orbpos::PropagatedBody;

constexpr double epoch_jd = 2460400.5; // 2024-03-31, the lines' epoch (K243V)
constexpr double year_days = 365.25;
constexpr double arcsec_per_radian = 206264.80624709636;
// 0.1" as seen from 1 au, km.
constexpr double tenth_arcsec_at_1_au_km = 0.1 / arcsec_per_radian * orbpos::km_per_au;
constexpr double catalogue_bound_arcsec = 0.5;

constexpr int geometric_icrf = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_ICRS | SEFLG_EQUATORIAL |
                               SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                               SEFLG_XYZ;

// A position of the files, au, ICRF: heliocentric or geocentric.
bool reference_position(int body, double jd, bool heliocentric, double xyz[3]) {
    static bool path_set = false;
    if (!path_set) {
        swe_set_ephe_path(const_cast<char*>(SWE_EPHE_DIR));
        path_set = true;
    }
    double values[6];
    char error[AS_MAXCH] = "";
    const int flags = geometric_icrf | (heliocentric ? SEFLG_HELCTR : 0);
    const int returned = swe_calc(jd, body, flags, values, error);
    if (returned < 0 || (returned & SEFLG_SWIEPH) == 0) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        xyz[axis] = values[axis];
    }
    return true;
}

struct KernelFixture : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(orbpos::open_spk_kernel(ORBPOS_SOURCE_DIR "/kernel/de431-1850-2150.bsp",
                                            &kernel, &error))
            << error;
    }
    static void TearDownTestSuite() {
        orbpos::close_spk_kernel(&kernel);
        swe_close();
    }

    // The kernel's body (10 the Sun, 399 the Earth) from the barycentre, au, au/day.
    static void body_state(int naif_id, double jd, double position[3], double velocity[3]) {
        orbpos::SpkState state = {};
        std::string error;
        ASSERT_TRUE(orbpos::spk_state(&kernel, naif_id, 0, jd, 0.0, &state, &error)) << error;
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] = state.position_km[axis] / orbpos::km_per_au;
            if (velocity != nullptr) {
                velocity[axis] =
                    state.velocity_km_per_s[axis] * orbpos::seconds_per_day / orbpos::km_per_au;
            }
        }
    }

    static orbpos::SpkKernel kernel;
};
orbpos::SpkKernel KernelFixture::kernel;

double distance(const double a[3], const double b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The body's heliocentric positions at the dates, from a barycentric state
// at from_jd; false with the reason.
bool heliocentric_track(orbpos::SpkKernel* kernel, const PropagatedBody& start, double from_jd,
                        const std::vector<double>& dates, std::vector<double>* track,
                        std::string* error) {
    track->assign(3 * dates.size(), 0.0);
    // Forward from from_jd through the later dates, then back through the earlier.
    for (int side = 0; side < 2; ++side) {
        PropagatedBody body = start;
        double jd = from_jd;
        for (std::size_t k = 0; k < dates.size(); ++k) {
            const std::size_t i = side == 0 ? k : dates.size() - 1 - k;
            if ((side == 0) != (dates[i] >= from_jd)) {
                continue;
            }
            if (!orbpos::propagate(kernel, ForceModel::perturbed, jd, dates[i], &body, 1, nullptr,
                                   error)) {
                return false;
            }
            jd = dates[i];
            orbpos::SpkState sun = {};
            if (!orbpos::spk_state(kernel, 10, 0, jd, 0.0, &sun, error)) {
                return false;
            }
            for (std::size_t axis = 0; axis < 3; ++axis) {
                (*track)[3 * i + axis] =
                    body.position_au[axis] - sun.position_km[axis] / orbpos::km_per_au;
            }
        }
    }
    return true;
}

struct FitCase {
    const char* name;
    int library_id;    // the files' body
    int own_perturber; // left out of the perturbers
};
constexpr FitCase fit_cases[] = {
    {"Juno, no perturber", SE_JUNO, -1},
    {"Ceres without itself", SE_CERES, 11},
    {"Vesta without itself", SE_VESTA, 13},
};

// The data a state is fitted to: the files' positions at the epoch plus
// k times spacing_days, |k| <= half_count; the bounds it then holds.
struct FitSpan {
    const char* name;
    int half_count;
    double spacing_days;
    double rms_max_km;   // the fit's residuals
    double worst_max_km; // the worst of the yearly dates ten years either way
};
constexpr FitSpan fit_spans[] = {
    // Measured: rms 15.3, 7.2, 7.6 km; worst 51, 24, 24 km.
    {"fitted to twenty years", 183, 20.0, 20.0, tenth_arcsec_at_1_au_km},
    // Measured: rms 14.5, 4.1, 4.2 km; worst 79, 51, 88 km.
    {"fitted to one year", 90, 2.0, 20.0, 2 * tenth_arcsec_at_1_au_km},
};

// The fit: the state at the epoch whose propagation meets the files'
// positions, by Gauss-Newton with partials by differences.
TEST_F(KernelFixture, FittedStatesHoldTenYearsAgainstTheFiles) {
    for (const FitSpan& span : fit_spans) {
        std::vector<double> dates;
        for (int k = -span.half_count; k <= span.half_count; ++k) {
            dates.push_back(epoch_jd + span.spacing_days * k);
        }
        const std::size_t rows = 3 * dates.size();
        for (const FitCase& c : fit_cases) {
            std::vector<double> observed(rows);
            for (std::size_t i = 0; i < dates.size(); ++i) {
                ASSERT_TRUE(reference_position(c.library_id, dates[i], true, &observed[3 * i]))
                    << c.name;
            }
            // The start: the files' position and its central difference over a day.
            double sun[3];
            double sun_velocity[3];
            body_state(10, epoch_jd, sun, sun_velocity);
            double here[3];
            double before[3];
            double after[3];
            ASSERT_TRUE(reference_position(c.library_id, epoch_jd, true, here));
            ASSERT_TRUE(reference_position(c.library_id, epoch_jd - 0.5, true, before));
            ASSERT_TRUE(reference_position(c.library_id, epoch_jd + 0.5, true, after));
            Eigen::Matrix<double, 6, 1> state;
            for (int axis = 0; axis < 3; ++axis) {
                state[axis] = here[axis] + sun[axis];
                state[3 + axis] = after[axis] - before[axis] + sun_velocity[axis];
            }
            const auto body_of = [&](const Eigen::Matrix<double, 6, 1>& s) {
                const double p[3] = {s[0], s[1], s[2]};
                const double v[3] = {s[3], s[4], s[5]};
                return orbpos::start_body(p, v, c.own_perturber);
            };
            std::string error;
            double rms_km = 0.0;
            for (int iteration = 0; iteration < 4; ++iteration) {
                std::vector<double> track;
                ASSERT_TRUE(
                    heliocentric_track(&kernel, body_of(state), epoch_jd, dates, &track, &error))
                    << c.name << ": " << error;
                Eigen::VectorXd residual(static_cast<Eigen::Index>(rows));
                for (std::size_t r = 0; r < rows; ++r) {
                    residual[static_cast<Eigen::Index>(r)] = observed[r] - track[r];
                }
                rms_km = std::sqrt(residual.squaredNorm() / static_cast<double>(rows)) *
                         orbpos::km_per_au;
                Eigen::MatrixXd partials(static_cast<Eigen::Index>(rows), 6);
                for (int j = 0; j < 6; ++j) {
                    const double delta = j < 3 ? 1e-6 : 1e-8; // au, au/day
                    Eigen::Matrix<double, 6, 1> moved = state;
                    moved[j] += delta;
                    std::vector<double> shifted;
                    ASSERT_TRUE(heliocentric_track(&kernel, body_of(moved), epoch_jd, dates,
                                                   &shifted, &error))
                        << error;
                    for (std::size_t r = 0; r < rows; ++r) {
                        partials(static_cast<Eigen::Index>(r), j) = (shifted[r] - track[r]) / delta;
                    }
                }
                state += partials.colPivHouseholderQr().solve(residual);
            }
            EXPECT_LT(rms_km, span.rms_max_km) << c.name << ", " << span.name;
            const PropagatedBody start = body_of(state);
            double worst_km = 0.0;
            double worst_jd = 0.0;
            std::vector<double> far_dates;
            for (int year = -10; year <= 10; ++year) {
                far_dates.push_back(epoch_jd + year * year_days);
            }
            std::vector<double> track;
            ASSERT_TRUE(heliocentric_track(&kernel, start, epoch_jd, far_dates, &track, &error))
                << c.name << ": " << error;
            for (std::size_t i = 0; i < far_dates.size(); ++i) {
                double reference[3];
                ASSERT_TRUE(reference_position(c.library_id, far_dates[i], true, reference));
                const double off_km = distance(&track[3 * i], reference) * orbpos::km_per_au;
                if (off_km > worst_km) {
                    worst_km = off_km;
                    worst_jd = far_dates[i];
                }
                EXPECT_LT(off_km, span.worst_max_km)
                    << c.name << ", " << span.name << ", at JD " << far_dates[i];
            }
            std::printf("%s, %s: rms %.3f km, worst %.3f km at JD %.1f over +-10 years\n", c.name,
                        span.name, rms_km, worst_km, worst_jd);
        }
    }
}

struct CatalogueCase {
    const char* line;
    int library_id;
};
const CatalogueCase catalogue_cases[] = {
    {orbpos_test::ceres_2024_line, SE_CERES},
    {orbpos_test::pallas_2024_line, SE_PALLAS},
    {orbpos_test::juno_2024_line, SE_JUNO},
    {orbpos_test::vesta_2024_line, SE_VESTA},
};

double angle_arcsec(const double a[3], const double b[3]) {
    double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
    const double sine = std::hypot(cross[0], cross[1], cross[2]);
    const double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(sine, cosine) * arcsec_per_radian;
}

// The catalogue's lines, propagated, against the files' geocentric directions.
TEST_F(KernelFixture, CatalogueLinesHoldFiveYearsGeocentric) {
    for (const CatalogueCase& c : catalogue_cases) {
        const std::size_t length = std::strlen(c.line);
        orbpos::MpcOrbit orbit = {};
        ASSERT_EQ(nullptr, orbpos::read_mpc_orbit(c.line, length,
                                                  orbpos::mpc_line_kind(c.line, length), &orbit));
        ASSERT_EQ(epoch_jd, orbit.epoch_jd) << orbit.readable;
        double position[3];
        double velocity[3];
        ASSERT_TRUE(orbpos::mpc_orbit_state(orbit, position, velocity)) << orbit.readable;
        double sun[3];
        double sun_velocity[3];
        body_state(10, epoch_jd, sun, sun_velocity);
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] += sun[axis];
            velocity[axis] += sun_velocity[axis];
        }
        double worst = 0.0;
        for (const double direction : {1.0, -1.0}) {
            PropagatedBody body =
                orbpos::start_body(position, velocity, orbpos::own_perturber(orbit.readable));
            double jd = epoch_jd;
            for (int year = 1; year <= 5; ++year) {
                const double next = epoch_jd + direction * year * year_days;
                std::string error;
                ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, jd, next, &body, 1,
                                              nullptr, &error))
                    << orbit.readable << ": " << error;
                jd = next;
                double earth[3];
                body_state(399, jd, earth, nullptr);
                double geocentric[3];
                for (int axis = 0; axis < 3; ++axis) {
                    geocentric[axis] = body.position_au[axis] - earth[axis];
                }
                double reference[3];
                ASSERT_TRUE(reference_position(c.library_id, jd, false, reference));
                const double angle = angle_arcsec(geocentric, reference);
                worst = std::fmax(worst, angle);
                EXPECT_LT(angle, catalogue_bound_arcsec) << orbit.readable << " at JD " << jd;
            }
        }
        std::printf("%s: worst %.3f\" geocentric over +-5 years\n", orbit.readable, worst);
    }
}

} // namespace
