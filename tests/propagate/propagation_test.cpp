// The propagation of massless bodies: with the Sun alone it must be the
// two-body conic of the universal-variable solution (an independent
// solution of the same problem); under the perturbers, ten years out and
// back must return to the start; and every input it cannot propagate must
// be refused with its reason, not hang or crash.
#include "propagate/propagation.hpp"

#include "base/constants.hpp"
#include "orbit/universal_kepler.hpp"
#include "propagate/perturbers.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

namespace {

using orbpos::ForceModel;
using orbpos::PropagatedBody;

constexpr double epoch_jd = 2460400.5;
constexpr double year_days = 365.25;

struct KernelFixture : ::testing::Test {
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(orbpos::open_spk_kernel(ORBPOS_SOURCE_DIR "/kernel/de431-1850-2150.bsp",
                                            &kernel, &error))
            << error;
    }
    static void TearDownTestSuite() { orbpos::close_spk_kernel(&kernel); }
    static orbpos::SpkKernel kernel;
};
orbpos::SpkKernel KernelFixture::kernel;

double distance(const double a[3], const double b[3]) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Conics of every kind, each propagated with the Sun alone and compared
// with the universal solution at several dates up to ten years on.
struct ConicCase {
    const char* reason;
    double q_au, e, node_deg, argument_deg, inclination_deg, days_from_perihelion;
    double years;
};
constexpr ConicCase conic_cases[] = {
    {"a main-belt ellipse, some 2 turns", 2.55, 0.08, 80.3, 73.4, 10.6, -400.0, 10.0},
    {"a steep ellipse of a near-Earth body", 0.75, 0.45, 204.0, 126.0, 3.3, 30.0, 10.0},
    {"a comet of e 0.97 through two perihelia", 0.34, 0.847, 334.6, 186.5, 11.8, -200.0, 10.0},
    {"a circle", 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 5.0},
    {"a retrograde ellipse", 1.5, 0.6, 59.3, 112.2, 162.2, 100.0, 10.0},
    {"a parabola through its perihelion", 1.2, 1.0, 10.0, 20.0, 30.0, -300.0, 3.0},
    {"a hyperbola through its perihelion", 2.0, 1.3, 100.0, 200.0, 60.0, -400.0, 3.0},
};

// The bound of the two-body conic over ten years (0.15 mm): the
// compensated sums keep the rounding a step's increment would lose.
constexpr double conic_error_max_au = 1e-12;

TEST(PropagationSunAlone, IsTheUniversalConic) {
    for (const ConicCase& c : conic_cases) {
        orbpos::UniversalOrbit orbit = {};
        ASSERT_TRUE(orbpos::orbit_from_perihelion(c.q_au, c.e, epoch_jd - c.days_from_perihelion,
                                                  c.node_deg, c.argument_deg, c.inclination_deg,
                                                  orbpos::de431_gm_sun_au3_per_day2, &orbit))
            << c.reason;
        double position[3];
        double velocity[3];
        ASSERT_TRUE(orbpos::universal_position(orbit, epoch_jd, position, velocity)) << c.reason;
        PropagatedBody body = orbpos::start_body(position, velocity, -1);
        double jd = epoch_jd;
        double worst = 0.0;
        for (int k = 1; k <= 4; ++k) {
            const double next = epoch_jd + c.years * year_days * k / 4;
            std::string error;
            ASSERT_TRUE(orbpos::propagate(nullptr, ForceModel::sun_alone, jd, next, &body, 1,
                                          nullptr, &error))
                << c.reason << ": " << error;
            jd = next;
            double expected[3];
            ASSERT_TRUE(orbpos::universal_position(orbit, jd, expected, nullptr)) << c.reason;
            worst = std::fmax(worst, distance(body.position_au, expected));
            EXPECT_LT(distance(body.position_au, expected), conic_error_max_au)
                << c.reason << " at JD " << jd;
        }
    }
}

// Ten years out and back under every perturber returns within a metre; the
// bodies start from the kernel's own Ceres and Vesta (themselves excluded)
// and from a near-Earth orbit.
struct ReturnCase {
    const char* reason;
    int naif_id;       // a body of the kernel to start from, or 0
    int own_perturber; // its own index
    double years;
};
constexpr ReturnCase return_cases[] = {
    {"Ceres forward 10 years and back", 2000001, 11, 10.0},
    {"Vesta backward 10 years and forth", 2000004, 13, -10.0},
    {"a near-Earth orbit (inside the Earth's, 15% faster) forward", 0, -1, 10.0},
};

// Measured: Ceres 7 mm, Vesta 28 mm, the near-Earth orbit 35 mm.  A
// step whose start on a kernel seam read the places of the records it
// leaves returns Vesta 79 m off and the near-Earth orbit 290 m; steps
// straddling a seam do alike.
constexpr double return_error_max_m = 1.0;

TEST_F(KernelFixture, OutAndBackReturnsWithinAMetre) {
    for (const ReturnCase& c : return_cases) {
        orbpos::SpkState state = {};
        std::string error;
        const int target = c.naif_id != 0 ? c.naif_id : 399;
        ASSERT_TRUE(orbpos::spk_state(&kernel, target, 0, epoch_jd, 0.0, &state, &error)) << error;
        double position[3];
        double velocity[3];
        const double inside = c.naif_id != 0 ? 1.0 : 0.8;
        const double faster = c.naif_id != 0 ? 1.0 : 1.15;
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] = state.position_km[axis] * inside / orbpos::km_per_au;
            velocity[axis] = state.velocity_km_per_s[axis] * faster * orbpos::seconds_per_day /
                             orbpos::km_per_au;
        }
        PropagatedBody body = orbpos::start_body(position, velocity, c.own_perturber);
        const double far = epoch_jd + c.years * year_days;
        ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, epoch_jd, far, &body, 1,
                                      nullptr, &error))
            << c.reason << ": " << error;
        EXPECT_GT(distance(body.position_au, position), 0.1) << c.reason;
        ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, far, epoch_jd, &body, 1,
                                      nullptr, &error))
            << c.reason << ": " << error;
        EXPECT_LT(distance(body.position_au, position) * orbpos::metres_per_au, return_error_max_m)
            << c.reason;
    }
}

// Inputs that cannot be propagated, each refused with its reason.
struct RefusalCase {
    const char* reason;
    double from_jd, to_jd;
    double position_au[3];
    double velocity_au_per_day[3];
    const char* expected; // a part of the reason
};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const RefusalCase refusal_cases[] = {
    {"before the kernel", 2300000.5, 2460000.5, {2, 0, 0}, {0, 0.01, 0}, "does not cover"},
    {"after the kernel", 2460000.5, 2520000.5, {2, 0, 0}, {0, 0.01, 0}, "does not cover"},
    {"a date not a number", 2460000.5, nan, {2, 0, 0}, {0, 0.01, 0}, "not finite"},
    {"an infinite date", -inf, 2460000.5, {2, 0, 0}, {0, 0.01, 0}, "not finite"},
    {"a position not a number", 2460000.5, 2460100.5, {nan, 0, 0}, {0, 0.01, 0}, "not finite"},
    {"a huge speed", 2460000.5, 2460100.5, {2, 0, 0}, {0, 1e300, 0}, "step falls below"},
};

TEST_F(KernelFixture, RefusesWhatItCannotPropagate) {
    for (const RefusalCase& c : refusal_cases) {
        PropagatedBody body = orbpos::start_body(c.position_au, c.velocity_au_per_day, -1);
        std::string error;
        EXPECT_FALSE(orbpos::propagate(&kernel, ForceModel::perturbed, c.from_jd, c.to_jd, &body, 1,
                                       nullptr, &error))
            << c.reason;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.reason << ": " << error;
    }
}

// A body dropped at rest 100 km from the Earth's centre falls into it: the
// propagation must end with a reason, never run on for ever.
TEST_F(KernelFixture, ACollisionEndsWithAReason) {
    orbpos::SpkState earth = {};
    std::string error;
    ASSERT_TRUE(orbpos::spk_state(&kernel, 399, 0, epoch_jd, 0.0, &earth, &error)) << error;
    double position[3];
    double velocity[3];
    for (int axis = 0; axis < 3; ++axis) {
        position[axis] = (earth.position_km[axis] + (axis == 0 ? 100.0 : 0.0)) / orbpos::km_per_au;
        velocity[axis] =
            earth.velocity_km_per_s[axis] * orbpos::seconds_per_day / orbpos::km_per_au;
    }
    PropagatedBody body = orbpos::start_body(position, velocity, -1);
    EXPECT_FALSE(orbpos::propagate(&kernel, ForceModel::perturbed, epoch_jd, epoch_jd + 1.0, &body,
                                   1, nullptr, &error));
    EXPECT_FALSE(error.empty());
}

// A body is never its own perturber: its catalogue names.
struct OwnCase {
    const char* readable;
    const char* expected; // the perturber's name, or nullptr
};
constexpr OwnCase own_cases[] = {
    {"(1) Ceres", "Ceres"},   {"(1)", "Ceres"},        {"Ceres", "Ceres"},
    {"(2) Pallas", "Pallas"}, {"(4) Vesta", "Vesta"},  {"(3) Juno", nullptr},
    {"(10) Hygiea", nullptr}, {"(14) Irene", nullptr}, {"(1)Ceres", nullptr},
    {"2004 MN4", nullptr},
};

TEST(OwnPerturber, ByNumberOrName) {
    for (const OwnCase& c : own_cases) {
        const int index = orbpos::own_perturber(c.readable);
        if (c.expected == nullptr) {
            EXPECT_EQ(-1, index) << c.readable;
        } else {
            ASSERT_GE(index, 0) << c.readable;
            EXPECT_STREQ(c.expected, orbpos::perturbers[index].name) << c.readable;
        }
    }
}

// The perturbers' positions at several instants at once must be those read
// one at a time, bit for bit: the propagation's results may not depend on
// how the places are read.
struct SeveralInstantsCase {
    double first_days; // after epoch_jd
    double spacing_days;
    const char* why;
};
constexpr SeveralInstantsCase several_instants_cases[] = {
    {0.3, 0.01, "within one record of every segment"},
    {1.0, 4.5, "across the Moon's and the Earth's record seams (27.55 days)"},
    {60.0, 7.0, "across Mercury's seam (88 days) in mid-run"},
    {-20.0, -3.0, "going back in time"},
};

TEST_F(KernelFixture, PositionsAtSeveralInstantsAreThoseReadOneAtATime) {
    for (const SeveralInstantsCase& c : several_instants_cases) {
        for (int times = 1; times <= orbpos::spk_instants_max; ++times) {
            SCOPED_TRACE(std::string(c.why) + ", " + std::to_string(times) + " instants");
            orbpos::PerturberReader together = orbpos::perturber_reader(&kernel);
            orbpos::PerturberReader apart = orbpos::perturber_reader(&kernel);
            double fractions[orbpos::spk_instants_max];
            orbpos::PerturberPlaces places[orbpos::spk_instants_max];
            orbpos::PerturberPlaces* into[orbpos::spk_instants_max];
            for (int t = 0; t < times; ++t) {
                fractions[t] = c.first_days + t * c.spacing_days;
                into[t] = &places[t];
            }
            std::string error;
            // The first read finds the chains one at a time, the next together.
            for (int read = 0; read < 2; ++read) {
                ASSERT_TRUE(orbpos::perturber_positions_at(&together, epoch_jd, fractions, times,
                                                           into, &error))
                    << error;
            }
            for (int t = 0; t < times; ++t) {
                orbpos::PerturberPlaces single{};
                ASSERT_TRUE(
                    orbpos::perturber_positions(&apart, epoch_jd, fractions[t], &single, &error))
                    << error;
                for (int i = 0; i < orbpos::perturber_count; ++i) {
                    for (int axis = 0; axis < 3; ++axis) {
                        EXPECT_EQ(single.position_au[i][axis], places[t].position_au[i][axis])
                            << orbpos::perturbers[i].name << ", instant " << t;
                        EXPECT_EQ(single.velocity_au_per_day[i][axis],
                                  places[t].velocity_au_per_day[i][axis])
                            << orbpos::perturbers[i].name << ", instant " << t;
                    }
                }
            }
        }
    }
}

// The perturbers' chains read all at once, their segments' series two at
// a time though their degrees differ (8 to 27), must be those read one at
// a time, bit for bit.
TEST_F(KernelFixture, ThePerturbersChainsAtOnceAreThoseReadOneAtATime) {
    constexpr int count = orbpos::perturber_count + 1;
    for (const double days : {0.0, 13.37, 400.25, -3000.5}) {
        SCOPED_TRACE(days);
        orbpos::SpkChain chains[count];
        std::string error;
        for (int c = 0; c < count; ++c) {
            // Every perturber about the barycentre (two segments for Mercury, the
            // Moon, the asteroids), and the Earth-Moon barycentre.
            const int target = c < orbpos::perturber_count ? orbpos::perturbers[c].naif_id : 3;
            ASSERT_TRUE(orbpos::spk_chain(kernel, target, 0, epoch_jd, days, &chains[c], &error))
                << error;
        }
        for (const bool with_velocity : {true, false}) {
            orbpos::SpkState states[count];
            ASSERT_TRUE(orbpos::spk_chains_state(&kernel, chains, count, epoch_jd, days,
                                                 with_velocity, states, &error))
                << error;
            for (int c = 0; c < count; ++c) {
                orbpos::SpkState single{};
                ASSERT_TRUE(orbpos::spk_chain_state(&kernel, chains[c], epoch_jd, days,
                                                    with_velocity, &single, &error))
                    << error;
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_EQ(single.position_km[axis], states[c].position_km[axis]) << c;
                    EXPECT_EQ(single.velocity_km_per_s[axis], states[c].velocity_km_per_s[axis])
                        << c;
                }
            }
        }
    }
}

// A body that is itself a perturber (Ceres, Pallas, Vesta) must raise no
// floating-point fault where the commands trap them: its own pull, left out,
// may not divide by its zero distance from itself.
TEST_F(KernelFixture, ABodyThatIsAPerturberRaisesNoFloatingPointFault) {
    for (const int own : {11, 12, 13}) {
        SCOPED_TRACE(orbpos::perturbers[own].name);
        std::string error;
        orbpos::SpkState state{};
        ASSERT_TRUE(orbpos::spk_state(&kernel, orbpos::perturbers[own].naif_id, 0, epoch_jd, 0.0,
                                      &state, &error))
            << error;
        double position[3];
        double velocity[3];
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] = state.position_km[axis] / orbpos::km_per_au;
            velocity[axis] =
                state.velocity_km_per_s[axis] * orbpos::seconds_per_day / orbpos::km_per_au;
        }
        PropagatedBody body = orbpos::start_body(position, velocity, own);
        (void)std::feclearexcept(FE_ALL_EXCEPT);
        ASSERT_TRUE(orbpos::propagate(&kernel, ForceModel::perturbed, epoch_jd, epoch_jd + 100.0,
                                      &body, 1, nullptr, &error))
            << error;
        EXPECT_EQ(0, std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
    }
}

// The records kept of a segment share slots 16 records apart: the Moon's
// (27.55 days) read in an order that makes them take each other's slots
// must give what a kernel that reads each date afresh gives.
TEST_F(KernelFixture, RecordsThatShareACacheSlotAreEachTheirOwn) {
    constexpr double moon_record_days = 27.5545514309491;
    const int records[] = {0, 16, 1, 17, 0, 32, 16, 48, 47, 31, 15, 0, 64, 1};
    for (const int record : records) {
        const double days = (record + 0.37) * moon_record_days;
        SCOPED_TRACE("record " + std::to_string(record));
        std::string error;
        orbpos::SpkState kept{};
        ASSERT_TRUE(orbpos::spk_state(&kernel, 301, 3, epoch_jd, days, &kept, &error)) << error;
        orbpos::SpkKernel fresh;
        ASSERT_TRUE(orbpos::open_spk_kernel(ORBPOS_SOURCE_DIR "/kernel/de431-1850-2150.bsp", &fresh,
                                            &error))
            << error;
        orbpos::SpkState read{};
        ASSERT_TRUE(orbpos::spk_state(&fresh, 301, 3, epoch_jd, days, &read, &error)) << error;
        orbpos::close_spk_kernel(&fresh);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(read.position_km[axis], kept.position_km[axis]);
            EXPECT_EQ(read.velocity_km_per_s[axis], kept.velocity_km_per_s[axis]);
        }
    }
}

} // namespace
