// orbpos-sky's catalogue mode with its default, perturbed places: each
// orbit moved to the date as orbpos-epoch moves it, against orbpos-epoch's
// catalogue at the date placed two-body (-k); the same bytes on any number
// of threads; the summary's word; a close approach warned of; what it
// refuses without a kernel that covers the dates.
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orbpos_test::number;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::rows_of;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;
const std::string epoch_binary = ORBPOS_EPOCH_BINARY;
const std::string kernel_path = std::string(ORBPOS_SOURCE_DIR) + "/kernel/de431-1850-2150.bsp";
const std::string generator = std::string(ORBPOS_SOURCE_DIR) + "/bench/make_catalogue.py";

const std::string four_minor_planets =
    std::string(orbpos_test::ceres_2024_line) + "\n" + orbpos_test::pallas_2024_line + "\n" +
    orbpos_test::juno_2024_line + "\n" + orbpos_test::vesta_2024_line + "\n";

ProcessResult run(const std::string& binary, const std::vector<std::string>& args,
                  const TempDir& dir) {
    ProcessSetup setup;
    setup.args = args;
    setup.cwd = dir.path();
    setup.extra_env = {"ORBPOS_KERNEL=" + kernel_path};
    setup.timeout_ms = 120000;
    return run_process(binary, setup);
}

// The angle between two rows' directions (RA, Dec in degrees, columns 2
// and 3), arcseconds.
double separation_arcsec(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    constexpr double radians_per_degree = 0.017453292519943295;
    const double ra1 = number(a[2]) * radians_per_degree;
    const double dec1 = number(a[3]) * radians_per_degree;
    const double ra2 = number(b[2]) * radians_per_degree;
    const double dec2 = number(b[3]) * radians_per_degree;
    const double x = std::cos(dec1) * std::cos(ra1) - std::cos(dec2) * std::cos(ra2);
    const double y = std::cos(dec1) * std::sin(ra1) - std::cos(dec2) * std::sin(ra2);
    const double z = std::sin(dec1) - std::sin(dec2);
    return std::hypot(x, y, z) / radians_per_degree * 3600;
}

// The last line of a run's messages.
std::string summary_of(const std::string& err) {
    const std::size_t end = err.rfind('\n');
    const std::size_t start = err.rfind('\n', end - 1);
    return err.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
}

struct Body {
    const char* designation;
    // The most orbpos-epoch's columns can move the place by rounding, as
    // seen from the Earth: half a unit of the last decimal of each element
    // (minor planets: angles 5e-6 deg, e 5e-8, a 5e-8 au; comets: angles
    // 5e-5 deg, q and e 5e-7, T 5e-5 day at the speed at perihelion,
    // 0.040 au/day), as r times the angles plus the rest, over Delta.
    double rounding_arcsec;
    const char* why;
};

// orbpos-epoch writes the lines at the date; two-body from there (-k) they
// must give the perturbed rows of the lines at their own epochs, to the
// rounding of orbpos-epoch's columns.  The perturbations themselves are
// ten to a thousand times more than that rounding: the rows must also be
// that far from the two-body rows of the same lines.
TEST(SkyCataloguePerturbed, RowsAsOrbposEpochsCatalogueAtTheDate) {
    const TempDir dir;
    struct Run {
        std::string lines;
        const char* epoch_date; // for orbpos-epoch, 0h TT
        const char* tt_jd;      // the same date for orbpos-sky -T TT
        std::vector<Body> bodies;
        double perturbation_min_arcsec;
        const char* why;
    };
    const Run runs[] = {
        {four_minor_planets,
         "2025-03-31",
         "2460765.5",
         {{"(1) Ceres", 0.1, "r 3.0 au, Delta 3.8 au"},
          {"(2) Pallas", 0.12, "r 3.4 au, Delta 3.8 au, e 0.23"},
          {"(3) Juno", 0.17, "r 3.3 au, Delta 2.6 au, e 0.26"},
          {"(4) Vesta", 0.3, "r 2.2 au, Delta 1.3 au"}},
         5.0,
         "the four first minor planets a year from their epoch, 2024-03-31"},
        {std::string(orbpos_test::encke_2010_line) + "\n",
         "2010-08-06",
         "2455414.5",
         {{"2P/Encke", 0.7, "at perihelion, r 0.34 au, Delta 1.3 au"}},
         5.0,
         "a comet from its epoch, 2010-01-04, to its perihelion"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.why);
        dir.write("lines.txt", r.lines);
        const ProcessResult moved = run(epoch_binary, {"lines.txt", r.epoch_date}, dir);
        ASSERT_EQ(0, moved.status) << moved.err;
        dir.write("at_date.txt", moved.out);
        const ProcessResult perturbed =
            run(sky_binary, {"-T", "TT", "-c", "lines.txt", r.tt_jd}, dir);
        const ProcessResult from_epoch =
            run(sky_binary, {"-T", "TT", "-k", "-c", "at_date.txt", r.tt_jd}, dir);
        const ProcessResult two_body =
            run(sky_binary, {"-T", "TT", "-k", "-c", "lines.txt", r.tt_jd}, dir);
        ASSERT_EQ(0, perturbed.status) << perturbed.err;
        ASSERT_EQ(0, from_epoch.status) << from_epoch.err;
        EXPECT_NE(std::string::npos, summary_of(perturbed.err).find(", perturbed"))
            << perturbed.err;
        EXPECT_NE(std::string::npos, summary_of(two_body.err).find(", two-body")) << two_body.err;
        const auto got = rows_of(perturbed.out);
        const auto expected = rows_of(from_epoch.out);
        const auto unperturbed = rows_of(two_body.out);
        ASSERT_EQ(r.bodies.size(), got.size());
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_EQ(got.size(), unperturbed.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            const Body& body = r.bodies[k];
            SCOPED_TRACE(body.why);
            ASSERT_EQ(body.designation, got[k][0]);
            EXPECT_LT(separation_arcsec(got[k], expected[k]), body.rounding_arcsec);
            EXPECT_GT(separation_arcsec(got[k], unperturbed[k]), r.perturbation_min_arcsec)
                << "the perturbations are in the place";
            EXPECT_NEAR(number(expected[k][5]), number(got[k][5]), 1e-6) << "r";
        }
    }
}

// With no time to move, the perturbed place is the two-body place: lines
// at the date (orbpos-epoch's) moved by TDB - TT alone (1.7 ms at 2025-03-31,
// 50 m of Vesta's motion, 3e-5" at its 1.3 au) give the -k rows to 1e-4".
TEST(SkyCataloguePerturbed, LinesAtTheDateGiveTheTwoBodyRows) {
    const TempDir dir;
    dir.write("lines.txt", four_minor_planets);
    const ProcessResult moved = run(epoch_binary, {"lines.txt", "2025-03-31"}, dir);
    ASSERT_EQ(0, moved.status) << moved.err;
    dir.write("at_date.txt", moved.out);
    const struct {
        std::vector<std::string> options;
        const char* why;
    } modes[] = {{{}, "geocentric astrometric"},
                 {{"-a", "-s", "-155.47,19.82,4200"}, "apparent, from a site"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.why);
        std::vector<std::string> perturbed_args = mode.options;
        perturbed_args.insert(perturbed_args.end(), {"-T", "TT", "-c", "at_date.txt", "2460765.5"});
        std::vector<std::string> two_body_args = mode.options;
        two_body_args.insert(two_body_args.end(),
                             {"-T", "TT", "-k", "-c", "at_date.txt", "2460765.5"});
        const ProcessResult perturbed = run(sky_binary, perturbed_args, dir);
        const ProcessResult two_body = run(sky_binary, two_body_args, dir);
        ASSERT_EQ(0, perturbed.status) << perturbed.err;
        ASSERT_EQ(0, two_body.status) << two_body.err;
        const auto got = rows_of(perturbed.out);
        const auto expected = rows_of(two_body.out);
        ASSERT_EQ(4U, got.size());
        ASSERT_EQ(4U, expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(got[k][0]);
            EXPECT_LT(separation_arcsec(got[k], expected[k]), 1e-4);
            EXPECT_NEAR(number(expected[k][4]), number(got[k][4]), 1e-9) << "Delta, au";
            EXPECT_NEAR(number(expected[k][11]), number(got[k][11]), 1e-9) << "light-time, min";
        }
    }
}

// The orbits of a block are moved in groups, near-Earth ones apart, and the
// blocks go to the threads in turn: the rows and messages must not depend
// on the threads.
TEST(SkyCataloguePerturbed, TheSameBytesOnAnyNumberOfThreads) {
    const TempDir dir;
    ProcessSetup make;
    // Three blocks of some 1300 lines (one under valgrind).
    const int lines = orbpos_test::under_wrapper() ? 300 : 3000;
    make.args = {generator, dir / "cat.dat", std::to_string(lines), "29"};
    ASSERT_EQ(0, run_process("/usr/bin/python3", make).status);
    // 100 days after the catalogue's epoch, 2026-11-21.
    const ProcessResult one = run(sky_binary, {"-j", "1", "-c", "cat.dat", "2027-03-01"}, dir);
    ASSERT_EQ(0, one.status) << one.err;
    ASSERT_EQ(static_cast<std::size_t>(lines), rows_of(one.out).size());
    for (const char* threads : {"3", "8"}) {
        SCOPED_TRACE(threads);
        const ProcessResult many =
            run(sky_binary, {"-j", threads, "-c", "cat.dat", "2027-03-01"}, dir);
        EXPECT_EQ(0, many.status);
        EXPECT_EQ(one.out, many.out);
        EXPECT_EQ(one.err, many.err);
    }
}

// (99942) Apophis passes the Earth on 2029-04-13 at 21:46 UTC (JD
// 2462240.41), 38,000 km (0.00025 au) from its centre (JPL's close-approach
// data): its row is written, and a warning says so in the line's turn.
// A line whose epoch the kernel does not reach (1800-01-01) is refused,
// and the run goes on.
TEST(SkyCataloguePerturbed, ACloseApproachIsWarnedOfAndAnUncoveredEpochRefused) {
    const TempDir dir;
    std::string ceres_1800 = orbpos_test::ceres_2024_line;
    ceres_1800.replace(20, 5, "I0011");
    dir.write("lines.txt", std::string(orbpos_test::apophis_2026_line) + "\n" + ceres_1800 + "\n" +
                               orbpos_test::vesta_2024_line + "\n");
    const ProcessResult r = run(sky_binary, {"-c", "lines.txt", "2029-05-01"}, dir);
    EXPECT_EQ(1, r.status);
    const auto rows = rows_of(r.out);
    ASSERT_EQ(2U, rows.size());
    EXPECT_EQ("(99942) Apophis", rows[0][0]);
    EXPECT_EQ("(4) Vesta", rows[1][0]);
    EXPECT_EQ("orbpos-sky: lines.txt:1: warning: passes 0.0003 au from the Earth at TDB JD "
              "2462240.4, between the line's epoch and the date\n"
              "orbpos-sky: lines.txt:2: the planetary kernel covers 1849-12-30 to 2150-01-05, "
              "not the line's epoch (TT JD 2378496.5): -k gives its two-body place\n"
              "orbpos-sky: lines.txt: 3 lines, 2 orbits computed, 2 rows written, 1 lines "
              "refused, perturbed\n",
              r.err);
    const ProcessResult two_body = run(sky_binary, {"-k", "-c", "lines.txt", "2029-05-01"}, dir);
    EXPECT_EQ(3U, rows_of(two_body.out).size()) << "-k places every line";
    EXPECT_EQ(std::string::npos, two_body.err.find("passes")) << two_body.err;
}

// Without a kernel, or with one that does not reach the date, nothing is
// written but the reason, and how to have the two-body places instead.
TEST(SkyCataloguePerturbed, RefusedWithoutAKernelForTheDate) {
    const TempDir dir;
    dir.write("lines.txt", four_minor_planets);
    const std::string bin = dir.make_dir("bin");
    const std::string copy = bin + "/orbpos-sky";
    std::filesystem::copy_file(sky_binary, copy);
    ProcessSetup bare;
    bare.args = {"-c", "lines.txt", "2025-03-31"};
    bare.cwd = dir.path();
    const ProcessResult none = run_process(copy, bare);
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("", none.out);
    EXPECT_EQ("orbpos-sky: -c: no planetary kernel found (name one with -e kernel or "
              "ORBPOS_KERNEL): the perturbed places need the planets; -k gives the two-body "
              "places\n",
              none.err);
    bare.args = {"-k", "-c", "lines.txt", "2025-03-31"};
    const ProcessResult series = run_process(copy, bare);
    EXPECT_EQ(0, series.status) << series.err;
    EXPECT_EQ(4U, rows_of(series.out).size()) << "-k needs no kernel";

    const ProcessResult late = run(sky_binary, {"-T", "TT", "-c", "lines.txt", "2200-01-01"}, dir);
    EXPECT_EQ(1, late.status);
    EXPECT_EQ("", late.out);
    EXPECT_EQ("orbpos-sky: " + kernel_path +
                  " covers 1849-12-30 to 2150-01-05, not the date: the perturbed places need "
                  "the planets there; -k gives the two-body places\n",
              late.err);
}

} // namespace
