// The SPK reader on small kernels written by an independent writer
// (make_spk_fixture.py, run once into a temporary directory): the states of
// good kernels of both types and byte orders against the writer's own
// evaluation with numpy, the rules of segment choice and of the chain of
// centres against hand values, and every hostile kernel's refusal.
#include "ephemeris/spk_kernel.hpp"

#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orbpos_test::TempDir;

// This is 8.5 days before J2000, or -734400 s, the number that the refusal for records not
// covering their span quotes.
constexpr double start_jd = 2451536.5; // where every good segment of the fixtures starts
constexpr double day_s = 86400.0;

// The fixtures are generated once for the whole suite and shared by its tests, which only read
// them. Each test opens the kernels for itself through OpenKernel, so no reader state passes from
// one test to another.
class SpkKernelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        directory = new TempDir();
        orbpos_test::ProcessSetup setup;
        // The script gets the directory both as its argument and as its working directory, so
        // whatever it writes by a relative name also lands there.
        setup.args = {ORBPOS_SPK_FIXTURE_SCRIPT, directory->path()};
        setup.cwd = directory->path();
        setup.timeout_ms = 60000;
        const orbpos_test::ProcessResult result =
            orbpos_test::run_process("/usr/bin/python3", setup);
        // The script's error output is attached, since a failure here is one of Python or numpy
        // and not of the reader.
        ASSERT_EQ(0, result.status) << result.err;
    }
    static void TearDownTestSuite() {
        delete directory;
        directory = nullptr;
    }
    static std::string path(const std::string& name) { return *directory / name; }
    static TempDir* directory;
};

TempDir* SpkKernelTest::directory = nullptr;

// Closes the kernel when the test ends, whatever its outcome.
struct OpenKernel {
    // Opening cannot throw the test off course: the outcome is kept in opened and error, and each
    // test asserts the one it expects. The refusal tests rely on this, as they need the object
    // after a failed open.
    orbpos::SpkKernel kernel;
    bool opened = false;
    std::string error;
    explicit OpenKernel(const std::string& file) {
        opened = orbpos::open_spk_kernel(file.c_str(), &kernel, &error);
    }
    // This also runs after a refused open, so close_spk_kernel is called on kernels that never
    // opened.
    ~OpenKernel() { orbpos::close_spk_kernel(&kernel); }
    // A copy would hold the same open kernel and close it a second time.
    OpenKernel(const OpenKernel&) = delete;
    OpenKernel& operator=(const OpenKernel&) = delete;
};

// The tolerance is relative to the length of the whole vector, not to each component, because a
// component may be zero or nearly so while the others are large. Where the expected vector is all
// zero, the tolerance is zero too and the result must be exactly zero, as for a body relative to
// itself.
void expect_state_near(const double expected[6], const orbpos::SpkState& got, double relative) {
    const double position_scale = std::hypot(expected[0], expected[1], expected[2]);
    const double velocity_scale = std::hypot(expected[3], expected[4], expected[5]);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(expected[axis], got.position_km[axis], relative * position_scale)
            << "axis " << axis;
        EXPECT_NEAR(expected[3 + axis], got.velocity_km_per_s[axis], relative * velocity_scale)
            << "axis " << axis;
    }
}

// Each row of the table names a kernel file, target, centre, split date and six expected numbers,
// and ends with a description. The reader's state is compared with the row twice, once with the
// velocity and once for the position alone.
TEST_F(SpkKernelTest, StatesAndPositionsAgreeWithTheWritersChebyshevSums) {
    std::ifstream lines(path("expected_states.txt"));
    std::map<std::string, std::unique_ptr<OpenKernel>> kernels;
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string file;
        int target = 0;
        int center = 0;
        double whole = 0;
        double fraction = 0;
        double expected[6];
        fields >> file >> target >> center >> whole >> fraction;
        for (double& value : expected) {
            fields >> value;
        }
        // The rest of the line is the row's description and is required: with nothing after the
        // sixth number this getline fails, and the check of fields below reports the row as
        // malformed.
        std::string why;
        std::getline(fields, why);
        std::ostringstream trace;
        trace << file << " " << target << " " << center << ":" << why;
        SCOPED_TRACE(trace.str());
        ASSERT_FALSE(fields.fail());
        // A kernel is opened at its first row and stays open for the later ones, so one reader
        // serves many bodies and dates in turn. The map holds pointers because OpenKernel can be
        // neither copied nor moved.
        auto& kernel = kernels[file];
        if (!kernel) {
            kernel = std::make_unique<OpenKernel>(path(file));
        }
        ASSERT_TRUE(kernel->opened) << kernel->error;
        orbpos::SpkState state{};
        std::string error;
        ASSERT_TRUE(
            orbpos::spk_state(&kernel->kernel, target, center, whole, fraction, &state, &error))
            << error;
        expect_state_near(expected, state, 1e-13);
        // The position alone: the same sums, no velocity.
        orbpos::SpkState position{};
        ASSERT_TRUE(orbpos::spk_position(&kernel->kernel, target, center, whole, fraction,
                                         &position, &error))
            << error;
        const double scale = std::hypot(expected[0], expected[1], expected[2]);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(expected[axis], position.position_km[axis], 1e-13 * scale);
            // Exactly zero, with no tolerance: a position read must not leave a velocity behind.
            EXPECT_EQ(0.0, position.velocity_km_per_s[axis]);
        }
        ++rows;
    }
    // Both byte orders and both types were read, and the two summary records.
    for (const char* file : {"planets_le.bsp", "planets_be.bsp", "type3_le.bsp", "type3_be.bsp",
                             "many_segments.bsp"}) {
        // A file enters the map only through a row of the table, so a table that lost all rows of
        // one file fails here instead of passing with less tested.
        EXPECT_EQ(1u, kernels.count(file)) << file;
    }
    // A table that cannot be read gives no lines, and the loop above would then check nothing.
    EXPECT_GT(rows, 0);
}

// One state worked out by hand. The position and velocity are plain numbers from the coefficients
// listed below, so they depend neither on the reader nor on the script's own evaluation.
struct HandCase {
    const char* file;
    int target;
    int center;
    // May have a fraction; the tests split it into whole days and the rest before calling the
    // reader.
    double days_after_start;
    double position_km[3];
    double velocity_km_per_s[3];
    const char* why;
};

// Degree-1 segments, position c0 + c1 x over one record each: at the
// record's midpoint x = 0, and the velocity is c1 over the half-length.
// overlap.bsp: body 5 about 0 over 100 days (c0 100, 200, 300; c1 10, 20,
// 30), then days 40-60 (c0 1000, 2000, 3000), then days 90-100 (c0 -1, -2,
// -3).  chain.bsp, 100 days: 3 about 0 (c0 1.5e8, 0, 0; c1 0, 2.5e6, 0), 301
// about 3 (c0 384000, 0, 0; c1 0, 1000, 0), 10 about 0 (c0 1e5, 2e5, 3e5),
// -85 about 301 (c0 1800, 0, 0; c1 0, 0, 86.4).
constexpr double half_100_days_s = 50 * day_s;
// For a record of 100 days, x = (day - 50) / 50. Day 60.25 gives x = 0.205, so the first
// coordinate is 100 + 10 x 0.205 = 102.05 km, and its velocity is 10 km over 4320000 s. In
// chain.bsp, day 75 gives x = 0.5: the y of 301 about 0 is 0.5 x (2.5e6 + 1000) = 1250500 km, from
// which the 2e5 of body 10 is taken away. Body -85 adds 1800 km in x and 0.5 x 86.4 = 43.2 km in
// z.
const HandCase hand_cases[] = {
    {"overlap.bsp",
     5,
     0,
     10,
     {92, 184, 276},
     {10 / half_100_days_s, 20 / half_100_days_s, 30 / half_100_days_s},
     "only the first segment covers day 10: x = -0.8"},
    {"overlap.bsp",
     5,
     0,
     50,
     {1000, 2000, 3000},
     {0, 0, 0},
     "the second segment, later in the file, wins on day 50"},
    {"overlap.bsp",
     5,
     0,
     40,
     {1000, 2000, 3000},
     {0, 0, 0},
     "on the first instant of the second, it wins"},
    {"overlap.bsp",
     5,
     0,
     60.25,
     {102.05, 204.1, 306.15},
     {10 / half_100_days_s, 20 / half_100_days_s, 30 / half_100_days_s},
     "after the second segment's end the first again: x = 0.205"},
    {"overlap.bsp", 5, 0, 95, {-1, -2, -3}, {0, 0, 0}, "the third segment wins over the first"},
    {"chain.bsp",
     301,
     10,
     50,
     {1.5e8 + 384000 - 1e5, -2e5, -3e5},
     {0, (2.5e6 + 1000) / half_100_days_s, 0},
     "the Moon about the Sun: 301 -> 3 -> 0 <- 10"},
    {"chain.bsp",
     10,
     301,
     50,
     {-(1.5e8 + 384000 - 1e5), 2e5, 3e5},
     {0, -(2.5e6 + 1000) / half_100_days_s, 0},
     "the Sun about the Moon: the same chain reversed"},
    {"chain.bsp",
     301,
     10,
     75,
     {1.5e8 + 384000 - 1e5, 1.25e6 + 500 - 2e5, -3e5},
     {0, (2.5e6 + 1000) / half_100_days_s, 0},
     "the Moon about the Sun at x = 0.5"},
    {"chain.bsp",
     -85,
     10,
     75,
     {1.5e8 + 384000 + 1800 - 1e5, 1.25e6 + 500 - 2e5, 43.2 - 3e5},
     {0, (2.5e6 + 1000) / half_100_days_s, 86.4 / half_100_days_s},
     "three levels: -85 -> 301 -> 3 -> 0 <- 10"},
    {"chain.bsp",
     -85,
     3,
     50,
     {384000 + 1800, 0, 0},
     {0, 1000 / half_100_days_s, 86.4 / half_100_days_s},
     "the chain stops at the centre: -85 -> 301 -> 3"},
    {"chain.bsp",
     0,
     -85,
     50,
     {-(1.5e8 + 384000 + 1800), 0, 0},
     {0, -(2.5e6 + 1000) / half_100_days_s, -86.4 / half_100_days_s},
     "the centre's chain reaches the target: 0 <- 3 <- 301 <- -85"},
    {"chain.bsp", 301, 301, 50, {0, 0, 0}, {0, 0, 0}, "a body relative to itself"},
};

TEST_F(SpkKernelTest, SegmentChoiceAndChainsOfCentresGiveTheHandValues) {
    for (const HandCase& c : hand_cases) {
        SCOPED_TRACE(c.why);
        // Opened anew for each case, so that nothing read for the case before can help or spoil
        // this one.
        OpenKernel kernel(path(c.file));
        ASSERT_TRUE(kernel.opened) << kernel.error;
        orbpos::SpkState state{};
        std::string error;
        // The day split as a caller splits it: whole days and the fraction.
        const double whole = start_jd + std::floor(c.days_after_start);
        // Day 60.25 becomes the whole part 2451596.5 and the fraction 0.25; together they name the
        // same instant as the single number.
        const double fraction = c.days_after_start - std::floor(c.days_after_start);
        ASSERT_TRUE(
            orbpos::spk_state(&kernel.kernel, c.target, c.center, whole, fraction, &state, &error))
            << error;
        const double expected[6] = {c.position_km[0],       c.position_km[1],
                                    c.position_km[2],       c.velocity_km_per_s[0],
                                    c.velocity_km_per_s[1], c.velocity_km_per_s[2]};
        // Segments with a constant position have an expected velocity of zero, and for those the
        // comparison is exact.
        expect_state_near(expected, state, 1e-14);
    }
}

// A chain found once and evaluated apart, as the perturbers' reader does.
TEST_F(SpkKernelTest, AChainFoundApartGivesTheHandValues) {
    for (const HandCase& c : hand_cases) {
        SCOPED_TRACE(c.why);
        OpenKernel kernel(path(c.file));
        ASSERT_TRUE(kernel.opened) << kernel.error;
        const double whole = start_jd + std::floor(c.days_after_start);
        const double fraction = c.days_after_start - std::floor(c.days_after_start);
        // The chain is only the choice of segments for this instant; the state comes from the
        // second call, which is given the same instant again.
        orbpos::SpkChain chain{};
        std::string error;
        ASSERT_TRUE(
            orbpos::spk_chain(kernel.kernel, c.target, c.center, whole, fraction, &chain, &error))
            << error;
        orbpos::SpkState state{};
        ASSERT_TRUE(
            orbpos::spk_chain_state(&kernel.kernel, chain, whole, fraction, true, &state, &error))
            << error;
        const double expected[6] = {c.position_km[0],       c.position_km[1],
                                    c.position_km[2],       c.velocity_km_per_s[0],
                                    c.velocity_km_per_s[1], c.velocity_km_per_s[2]};
        expect_state_near(expected, state, 1e-14);
        orbpos::SpkState position{};
        ASSERT_TRUE(orbpos::spk_chain_state(&kernel.kernel, chain, whole, fraction, false,
                                            &position, &error))
            << error;
        for (int axis = 0; axis < 3; ++axis) {
            // Leaving out the velocity must not change the position at all, hence equality and not
            // a tolerance.
            EXPECT_EQ(state.position_km[axis], position.position_km[axis]) << "axis " << axis;
            EXPECT_EQ(0.0, position.velocity_km_per_s[axis]) << "axis " << axis;
        }
    }
}

// The rows of expected_states.txt of one body relative to another, in the
// file's order: their instants as days after start_jd and their states.
struct ExpectedRow {
    double days_after_start;
    double state[6];
};

// Reads the whole table again on each call and keeps the rows that match in file, target and
// centre alike. A pair given the other way round is another pair: rows of 399 about 3 do not
// answer for 3 about 399.
std::vector<ExpectedRow> expected_rows(const std::string& table, const std::string& kernel,
                                       int target, int center) {
    std::ifstream lines(table);
    std::vector<ExpectedRow> rows;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string file;
        int row_target = 0;
        int row_center = 0;
        double whole = 0;
        double fraction = 0;
        ExpectedRow row{};
        fields >> file >> row_target >> row_center >> whole >> fraction;
        for (double& value : row.state) {
            fields >> value;
        }
        if (file == kernel && row_target == target && row_center == center) {
            // Whole days and sixteenths: the sum is exact.
            row.days_after_start = (whole - start_jd) + fraction;
            rows.push_back(row);
        }
    }
    return rows;
}

// One way of reading several instants in one call; with_velocity is passed to both the joint and
// the single reads, so that they are compared like for like.
struct SeveralInstantsCase {
    const char* file;
    bool with_velocity;
    const char* why;
};

// Both segment types are read with and without velocities. For type 3 the two rows also differ in
// byte order, big-endian with velocities and little-endian without.
const SeveralInstantsCase several_instants_cases[] = {
    {"planets_le.bsp", true, "type 2: the velocities from the derivatives, two instants at once"},
    {"planets_le.bsp", false, "type 2: positions, four instants at once"},
    {"type3_be.bsp", true, "type 3: the velocities from their own series"},
    {"type3_le.bsp", false, "type 3: positions"},
};

// The Earth about the Earth-Moon barycentre at every run of 1 to 8
// consecutive rows (eight of them in one record, the others in three
// more): every grouping of instants by record and every lane count.
TEST_F(SpkKernelTest, SeveralInstantsAtOnceGiveTheWritersStatesAndTheSingleReadsBits) {
    for (const SeveralInstantsCase& c : several_instants_cases) {
        SCOPED_TRACE(c.why);
        OpenKernel kernel(path(c.file));
        ASSERT_TRUE(kernel.opened) << kernel.error;
        const std::vector<ExpectedRow> rows =
            expected_rows(path("expected_states.txt"), c.file, 399, 3);
        // Eleven rows give 11 runs of one instant down to 4 runs of eight, 60 in all. A table with
        // other rows stops here, since the runs would no longer group the instants as described
        // above.
        ASSERT_EQ(11u, rows.size());
        orbpos::SpkChain chain{};
        std::string error;
        // One chain, found at day 1, serves every run, so the segments chosen there have to hold
        // the instants of all eleven rows.
        ASSERT_TRUE(orbpos::spk_chain(kernel.kernel, 399, 3, start_jd, 1.0, &chain, &error))
            << error;
        for (int times = 1; times <= orbpos::spk_instants_max; ++times) {
            // The window slides by one row at a time: for eight instants it starts at rows 0 to 3,
            // and so it crosses from one record to another at different places.
            for (std::size_t first = 0; first + times <= rows.size(); ++first) {
                SCOPED_TRACE(std::to_string(times) + " instants from row " + std::to_string(first));
                double fractions[orbpos::spk_instants_max];
                for (int i = 0; i < times; ++i) {
                    // The whole part stays at start_jd and the fraction carries all the days since
                    // then, so it may be far above 1.
                    fractions[i] = rows[first + i].days_after_start;
                }
                orbpos::SpkState states[orbpos::spk_instants_max];
                ASSERT_TRUE(orbpos::spk_chain_states(&kernel.kernel, chain, start_jd, fractions,
                                                     times, c.with_velocity, states, &error))
                    << error;
                // Two comparisons with different strictness: against the writer's numbers within
                // rounding, and against a single read of the same instant exactly. The second one
                // means that an instant's result may not depend on which others are read with it.
                for (int i = 0; i < times; ++i) {
                    orbpos::SpkState single{};
                    ASSERT_TRUE(orbpos::spk_chain_state(&kernel.kernel, chain, start_jd,
                                                        fractions[i], c.with_velocity, &single,
                                                        &error))
                        << error;
                    const double* expected = rows[first + i].state;
                    const double scale = std::hypot(expected[0], expected[1], expected[2]);
                    for (int axis = 0; axis < 3; ++axis) {
                        EXPECT_NEAR(expected[axis], states[i].position_km[axis], 1e-13 * scale);
                        EXPECT_EQ(single.position_km[axis], states[i].position_km[axis]);
                        EXPECT_EQ(single.velocity_km_per_s[axis],
                                  states[i].velocity_km_per_s[axis]);
                    }
                    // Without velocities there is nothing to hold against the row's velocity, so
                    // the position check above has to do.
                    if (c.with_velocity) {
                        expect_state_near(expected, states[i], 1e-13);
                    }
                }
            }
        }
    }
}

// A joint read that must fail, with the whole text of its reason. Only two instants can be given,
// and cases with a bad count leave them at zero, as the count alone is to be refused.
struct SeveralInstantsRefusal {
    const char* file;
    int times;
    double days_after_start[2];
    const char* reason;
    const char* why;
};

// In the last two cases the first instant, day 3, is good and the second is not, so one bad
// instant must fail the whole call. Day 65 is JD 2451536.5 + 65 = 2451601.5, the date in the last
// reason.
const SeveralInstantsRefusal several_instants_refusals[] = {
    {"planets_le.bsp", 0, {}, "the number of instants is outside 1..8", "no instant"},
    {"planets_le.bsp", 9, {}, "the number of instants is outside 1..8", "more than the lanes"},
    {"coefficient_inf.bsp",
     2,
     {3, 9.5},
     "segment 2: record 2 holds a value that is not finite",
     "the second instant in a damaged record"},
    {"planets_le.bsp",
     2,
     {3, 65},
     "segment 2: record 8 does not span JD 2451601.5",
     "the second instant past the segment's end"},
};

TEST_F(SpkKernelTest, SeveralInstantsThatCannotBeGivenAreRefused) {
    for (const SeveralInstantsRefusal& c : several_instants_refusals) {
        SCOPED_TRACE(c.why);
        OpenKernel kernel(path(c.file));
        ASSERT_TRUE(kernel.opened) << kernel.error;
        orbpos::SpkChain chain{};
        std::string error;
        // The chain is found at day 1, where the file is readable, so the refusal below comes from
        // the instants and not from the choice of segments.
        ASSERT_TRUE(orbpos::spk_chain(kernel.kernel, 399, 3, start_jd, 1.0, &chain, &error))
            << error;
        // Room for more than the most, so that a count past it cannot read out of bounds.
        double fractions[16] = {};
        for (int i = 0; i < 2; ++i) {
            fractions[i] = c.days_after_start[i];
        }
        orbpos::SpkState states[16];
        EXPECT_FALSE(orbpos::spk_chain_states(&kernel.kernel, chain, start_jd, fractions, c.times,
                                              true, states, &error));
        // The whole text is compared, so a reworded message in the reader needs the same change in
        // these tables.
        EXPECT_EQ(c.reason, error);
    }
}

// The chains of every row of expected_states.txt, read all at once at each
// row's instant: the row's own against the writer's state, every chain
// bit for bit against its reading alone.
TEST_F(SpkKernelTest, ManyChainsAtOnceGiveTheWritersStatesAndTheSingleReadsBits) {
    struct Body {
        int target, center;
    };
    // The order matters: the chains and states below are indexed as this array is, and
    // states[row_body] is the row's own. The pairs include one with 0 as the target, and several
    // with neither end at 0, which share bodies with one another.
    const Body bodies[] = {{399, 3}, {3, 0},     {301, 3},       {10, 0}, {2000001, 10},
                           {399, 0}, {301, 399}, {2000001, 399}, {0, 301}};
    constexpr int count = sizeof bodies / sizeof bodies[0];
    for (const char* file : {"planets_le.bsp", "planets_be.bsp", "type3_le.bsp", "type3_be.bsp"}) {
        OpenKernel kernel(path(file));
        ASSERT_TRUE(kernel.opened) << kernel.error;
        for (int row_body = 0; row_body < count; ++row_body) {
            const Body& body = bodies[row_body];
            for (const ExpectedRow& row :
                 expected_rows(path("expected_states.txt"), file, body.target, body.center)) {
                SCOPED_TRACE(std::string(file) + " " + std::to_string(body.target) + " " +
                             std::to_string(body.center) + " at day " +
                             std::to_string(row.days_after_start));
                std::string error;
                orbpos::SpkChain chains[count];
                for (int c = 0; c < count; ++c) {
                    // The chains are found anew for each row, because which segment covers a body
                    // depends on the date.
                    ASSERT_TRUE(orbpos::spk_chain(kernel.kernel, bodies[c].target, bodies[c].center,
                                                  start_jd, row.days_after_start, &chains[c],
                                                  &error))
                        << error;
                }
                for (const bool with_velocity : {true, false}) {
                    orbpos::SpkState states[count];
                    ASSERT_TRUE(orbpos::spk_chains_state(&kernel.kernel, chains, count, start_jd,
                                                         row.days_after_start, with_velocity,
                                                         states, &error))
                        << error;
                    // The row gives the writer's state for its own pair only; the other chains
                    // have just the single reads to be compared with.
                    if (with_velocity) {
                        expect_state_near(row.state, states[row_body], 1e-13);
                    }
                    // Each chain is compared, the row's own included, so a mix-up between chains
                    // in the joint read shows even where the row's own state is right.
                    for (int c = 0; c < count; ++c) {
                        orbpos::SpkState single{};
                        ASSERT_TRUE(orbpos::spk_chain_state(&kernel.kernel, chains[c], start_jd,
                                                            row.days_after_start, with_velocity,
                                                            &single, &error))
                            << error;
                        for (int axis = 0; axis < 3; ++axis) {
                            EXPECT_EQ(single.position_km[axis], states[c].position_km[axis])
                                << "chain " << c;
                            EXPECT_EQ(single.velocity_km_per_s[axis],
                                      states[c].velocity_km_per_s[axis])
                                << "chain " << c;
                        }
                    }
                }
            }
        }
    }
}

// A damaged record in one of the chains read at once: the reason is the
// one reading that chain alone gives.
TEST_F(SpkKernelTest, ManyChainsAtOnceRefuseADamagedRecordWithItsReason) {
    OpenKernel kernel(path("coefficient_inf.bsp"));
    ASSERT_TRUE(kernel.opened) << kernel.error;
    std::string error;
    orbpos::SpkChain chains[2];
    // Both chains are found without trouble, although day 9.5 lies in the damaged record of the
    // second: choosing segments does not reveal a bad coefficient, only evaluating them does.
    ASSERT_TRUE(orbpos::spk_chain(kernel.kernel, 10, 0, start_jd, 9.5, &chains[0], &error));
    ASSERT_TRUE(orbpos::spk_chain(kernel.kernel, 399, 3, start_jd, 9.5, &chains[1], &error));
    orbpos::SpkState states[2];
    EXPECT_FALSE(
        orbpos::spk_chains_state(&kernel.kernel, chains, 2, start_jd, 9.5, true, states, &error));
    // The damaged chain is the second of the two, and the reason names its segment and record, not
    // its place in the list of chains.
    EXPECT_EQ("segment 2: record 2 holds a value that is not finite", error);
}

// A kernel that must be refused before any state is asked for, with the reason word for word.
struct OpenRefusal {
    const char* file;
    const char* reason;
    const char* why;
};

// The numbers in the reasons follow from the layout. A summary record holds (128 - 3) / 5 = 25
// summaries, so 26 cannot be right. A record of 41 words is 2 + 3 x 13, but 39 is no multiple of
// 6, as type 3 needs. Seven records of 44 words and a directory of 4 make 312 words, not 356,
// which eight would fill. Four records of 1382400 s, 16 days each, reach day 64 and leave the
// span's last day uncovered.
const OpenRefusal open_refusals[] = {
    {"empty.bsp", "not a DAF/SPK file", "no bytes"},
    {"not_daf.bsp", "not a DAF/SPK file", "another id word"},
    {"short_file_record.bsp", "truncated: record 1 past the end of the file",
     "500 bytes of a file record"},
    {"nd_ni.bsp", "summaries of 1 doubles and 6 integers are not those of an SPK file (2 and 6)",
     "ND = 1"},
    {"vax.bsp", "byte order \"VAX-GFLT\" is not read (only LTL-IEEE and BIG-IEEE)",
     "a byte order not read"},
    {"ftp_damaged.bsp", "damaged by a text-mode transfer (its FTP check string differs)",
     "CR LF turned into LF"},
    {"fward_past_end.bsp", "truncated: record 90 past the end of the file", "FWARD past the end"},
    {"next_past_end.bsp", "truncated: record 500 past the end of the file",
     "a next summary record past the end"},
    {"chain_loops.bsp", "the chain of summary records loops at record 2",
     "the summary record is its own next"},
    {"count_26.bsp", "summary record 2: its count of summaries is not one of 0 to 25",
     "26 summaries"},
    {"truncated.bsp", "truncated: segment 3 ends at word 1628, past the end of the file",
     "the file cut short"},
    {"words_past_end.bsp", "truncated: segment 1 ends at word 1000000, past the end of the file",
     "a segment's last word far past the end"},
    {"rsize_type.bsp",
     "segment 2: record size 41 does not fit type 3 (2 + 6 (degree + 1), degree below 64)",
     "3 x 13 coefficients labelled type 3"},
    {"count_off.bsp",
     "segment 2: 7 records of 44 words and a directory of 4 do not fill its 356 words",
     "N one short of the segment's words"},
    {"span_not_covered.bsp",
     "segment 1: its records (4 of 1382400 s from -734400 s) do not cover its span",
     "the span's end a day past the records"},
    {"directory_nan.bsp", "segment 3: its directory holds a value that is not finite",
     "INTLEN a NaN"},
    {"span_reversed.bsp", "segment 3: its span ends before it begins", "start and end swapped"},
};

TEST_F(SpkKernelTest, DamagedKernelsAreRefusedAtOpen) {
    for (const OpenRefusal& c : open_refusals) {
        SCOPED_TRACE(c.why);
        OpenKernel kernel(path(c.file));
        EXPECT_FALSE(kernel.opened);
        EXPECT_EQ(c.reason, kernel.error);
        // A refused open must give back its file descriptor and mark the kernel as closed, since
        // the destructor still passes it to close_spk_kernel.
        EXPECT_EQ(-1, kernel.kernel.fd);
    }
}

// The reasons are the system's own texts for ENOENT and EISDIR. On Linux a directory can be opened
// for reading and only the read fails, so the two refusals need not arise at the same step.
TEST_F(SpkKernelTest, AFileThatCannotBeOpenedSaysWhy) {
    OpenKernel missing(path("no such kernel.bsp"));
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ("No such file or directory", missing.error);
    OpenKernel directory_kernel(directory->path());
    EXPECT_FALSE(directory_kernel.opened);
    EXPECT_EQ("Is a directory", directory_kernel.error);
}

// A request that must be refused on a kernel that opens well: the fault lies in the request, in a
// record, or in how the segments link up.
struct StateRefusal {
    const char* file;
    int target;
    int center;
    double days_after_start;
    const char* reason;
    const char* why;
};

// Dates in the reasons are start_jd plus the days: 64.125 gives JD 2451600.625 and 15.5 gives
// 2451552. Both ends of a request are tried, a missing body as target and as centre, and frame 17
// on either side of the chain. The two faulty chains of centres must end in a refusal: one returns
// to its start, the other has 25 levels where 20 is the limit.
const StateRefusal state_refusals[] = {
    {"planets_le.bsp", 2000001, 399, 64.125,
     "no segment covers body 2000001 relative to 399 at JD 2451600.625",
     "after every segment's end"},
    {"planets_le.bsp", 399, 0, -0.5, "no segment covers body 399 relative to 0 at JD 2451536",
     "before every segment"},
    {"planets_le.bsp", 499, 0, 10, "body 499 is not in the file", "Mars is not in the file"},
    {"planets_le.bsp", 0, 499, 10, "body 499 is not in the file", "nor as the centre"},
    {"many_segments.bsp", 1000, 10, 15.5,
     "no segment covers body 1000 relative to 10 at JD 2451552",
     "the day missing between two segments"},
    {"type5.bsp", 2000001, 10, 10, "segment 5: type 5 is not read (only types 2 and 3)",
     "a type not read"},
    {"frame17.bsp", 10, 0, 10, "segment 4: frame 17 is not read (only frame 1, J2000)",
     "another frame"},
    {"frame17.bsp", 399, 10, 10, "segment 4: frame 17 is not read (only frame 1, J2000)",
     "on the centre's side"},
    {"coefficient_inf.bsp", 399, 3, 10, "segment 2: record 2 holds a value that is not finite",
     "an infinite coefficient, seen when its record is read"},
    {"midpoint_off.bsp", 3, 0, 3, "segment 1: record 1 does not span JD 2451539.5",
     "a record whose midpoint is 20 days off"},
    {"centres_loop.bsp", 3, 0, 10, "the chain of centres from body 3 comes back to body 3",
     "3 -> 10 -> 3"},
    {"centres_deep.bsp", 100, 0, 10, "the chain of centres from body 100 is longer than 20",
     "25 levels"},
};

TEST_F(SpkKernelTest, StatesThatCannotBeGivenAreRefused) {
    for (const StateRefusal& c : state_refusals) {
        SCOPED_TRACE(c.why);
        OpenKernel kernel(path(c.file));
        // Opening has to succeed here: a bad coefficient, an unread type or frame, or looping
        // centres in one segment must not keep the rest of the file from being used.
        ASSERT_TRUE(kernel.opened) << kernel.error;
        orbpos::SpkState state{};
        std::string error;
        // Rounding down, not towards zero, keeps the fraction from 0 up to 1 before the start as
        // well: day -0.5 becomes JD 2451535.5 and 0.5, which is 2451536.
        const double whole = start_jd + std::floor(c.days_after_start);
        const double fraction = c.days_after_start - std::floor(c.days_after_start);
        EXPECT_FALSE(
            orbpos::spk_state(&kernel.kernel, c.target, c.center, whole, fraction, &state, &error));
        EXPECT_EQ(c.reason, error);
    }
}

// The order of the four reads is the test: a good record, the damaged one twice, then the good one
// again. The second failing read differs only in its fraction, so it falls in the same record and
// would succeed if the first had left that record marked as loaded.
TEST_F(SpkKernelTest, ADamagedRecordDoesNotSpoilTheOthers) {
    OpenKernel kernel(path("coefficient_inf.bsp"));
    ASSERT_TRUE(kernel.opened) << kernel.error;
    orbpos::SpkState first{};
    orbpos::SpkState again{};
    std::string error;
    ASSERT_TRUE(orbpos::spk_state(&kernel.kernel, 399, 3, start_jd + 3, 0, &first, &error))
        << error;
    EXPECT_FALSE(orbpos::spk_state(&kernel.kernel, 399, 3, start_jd + 9, 0, &again, &error));
    EXPECT_FALSE(orbpos::spk_state(&kernel.kernel, 399, 3, start_jd + 9, 0.5, &again, &error))
        << "the damaged record is not kept as good";
    ASSERT_TRUE(orbpos::spk_state(&kernel.kernel, 399, 3, start_jd + 3, 0, &again, &error))
        << error;
    for (int axis = 0; axis < 3; ++axis) {
        // The same instant read again must give the same number exactly, whatever failed in
        // between.
        EXPECT_EQ(first.position_km[axis], again.position_km[axis]);
    }
}

// A question whether a span of days can be served throughout. The answer is a plain yes or no
// without a reason, so file, bodies and span are all there is to tell a failure by, besides why.
struct CoverCase {
    const char* file;
    int target;
    int center;
    double first_days;
    double last_days;
    bool covered;
    const char* why;
};

// Both ends belong to the span: 0 to 64 is covered where the segments end on day 64, and 63 to
// 64.5 is not. Days 14.5 and 16.5 each lie in a segment of many_segments.bsp, so looking at the
// ends alone would miss the gap between them. The last case asks for body 7, which chain.bsp does
// not hold: relative to itself it still counts as covered.
const CoverCase cover_cases[] = {
    {"planets_le.bsp", 399, 0, 0, 64, true, "the segments' whole span"},
    {"planets_le.bsp", 2000001, 399, 10, 20, true, "through five segments"},
    {"planets_le.bsp", 399, 0, -1, 1, false, "begins before the segments"},
    {"planets_le.bsp", 399, 0, 63, 64.5, false, "ends after them"},
    {"planets_le.bsp", 499, 0, 10, 20, false, "a body not in the file"},
    {"planets_le.bsp", 399, 0, 20, 10, false, "a span that ends before it begins"},
    {"many_segments.bsp", 1000, 10, 0, 15, true, "fifteen segments end to end"},
    {"many_segments.bsp", 1000, 10, 14.5, 16.5, false,
     "the missing day lies inside, not at an end"},
    {"type5.bsp", 399, 3, 0, 64, true, "segments of types read"},
    {"type5.bsp", 2000001, 10, 0, 64, false, "a segment of type 5"},
    {"frame17.bsp", 399, 3, 0, 64, true, "segments in J2000"},
    {"frame17.bsp", 399, 10, 0, 64, false, "a segment in frame 17 on the centre's chain"},
    {"overlap.bsp", 5, 0, 0, 100, true, "overlapping segments"},
    {"centres_loop.bsp", 3, 0, 0, 10, false, "centres that loop"},
    {"chain.bsp", 7, 7, 0, 1, true, "a body relative to itself"},
};

TEST_F(SpkKernelTest, CoverageFollowsTheSegmentsTheirTypesAndFrames) {
    for (const CoverCase& c : cover_cases) {
        SCOPED_TRACE(c.why);
        OpenKernel kernel(path(c.file));
        ASSERT_TRUE(kernel.opened) << kernel.error;
        // Unread types, other frames and looping centres, which make a state request fail with a
        // reason, count here as not covered. The same file can still answer yes for another pair,
        // as type5.bsp does for 399 about 3.
        EXPECT_EQ(c.covered, orbpos::spk_covers(kernel.kernel, c.target, c.center,
                                                start_jd + c.first_days, start_jd + c.last_days));
    }
}

} // namespace
