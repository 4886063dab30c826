// orbpos-import -e: element files osculating at another date.  orbpos on
// such a file must follow the propagated orbit within 1" around the date,
// and depart from the two-body file of the same line by the planets' pull
// over the year between; an encounter is warned of, and a kernel that is
// missing or does not cover the date ends the run.
#include "propagate/epoch_move.hpp"
#include "support/expected_output.hpp"
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string importer = ORBPOS_IMPORT_BINARY;
const std::string kernel_path = std::string(ORBPOS_SOURCE_DIR) + "/kernel/de431-1850-2150.bsp";

orbpos::MpcOrbit read_line(const char* line) {
    orbpos::MpcOrbit orbit = {};
    const std::size_t length = std::strlen(line);
    EXPECT_EQ(nullptr,
              orbpos::read_mpc_orbit(line, length, orbpos::mpc_line_kind(line, length), &orbit));
    return orbit;
}

// A unit vector from ecliptic longitude and latitude, degrees.
std::vector<double> unit_of(double longitude_deg, double latitude_deg) {
    const double lon = longitude_deg * M_PI / 180;
    const double lat = latitude_deg * M_PI / 180;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double separation_arcsec(const std::vector<double>& a, const std::vector<double>& b) {
    const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(std::hypot(cross[0], cross[1], cross[2]), dot) * 648000 / M_PI;
}

class ImportEpoch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(orbpos::open_spk_kernel(kernel_path.c_str(), &kernel, &error)) << error;
    }
    static void TearDownTestSuite() { orbpos::close_spk_kernel(&kernel); }

    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd) {
        ProcessSetup setup;
        setup.cwd = cwd;
        setup.args = args;
        setup.extra_env = {"ORBPOS_KERNEL=" + kernel_path};
        return run_process(program, setup);
    }

    // orbpos's heliocentric direction from FILE.KPL in directory at jd.
    std::vector<double> orbpos_direction(const std::string& directory, const char* name,
                                         double jd) {
        char date[32];
        (void)std::snprintf(date, sizeof date, "%.6fE", jd); // E: the exponent report
        const ProcessResult r = run(orbpos_test::orbpos_binary, {name, date}, directory);
        EXPECT_EQ(0, r.status) << r.err;
        double values[4] = {0, 0, 0, 0};
        const char* at = r.out.c_str();
        for (double& value : values) {
            char* end = nullptr;
            value = std::strtod(at, &end);
            at = end;
        }
        return unit_of(values[1], values[2]);
    }

    // The propagated orbit's heliocentric ecliptic direction at jd.
    static std::vector<double> propagated_direction(const orbpos::MpcOrbit& orbit, double jd) {
        orbpos::MovedOrbit moved;
        std::string error;
        EXPECT_TRUE(orbpos::move_orbits(&kernel, &orbit, 1, jd, &moved, &error)) << error;
        // At its own epoch an orbit's state is its elements' conic's.
        const orbpos::MpcOrbit at = orbpos::moved_mpc_orbit(orbit, moved.elements);
        double r[3];
        double v[3];
        EXPECT_TRUE(orbpos::mpc_orbit_state(at, r, v));
        const double eps = 84381.448 / 3600 * M_PI / 180; // the obliquity of J2000 (IAU 2006)
        const double y = std::cos(eps) * r[1] + std::sin(eps) * r[2];
        const double z = -std::sin(eps) * r[1] + std::cos(eps) * r[2];
        const double size = std::hypot(r[0], y, z);
        return {r[0] / size, y / size, z / size};
    }

    TempDir dir_;
    static orbpos::SpkKernel kernel;
};
orbpos::SpkKernel ImportEpoch::kernel;

// Ceres and Vesta from MPCORB.DAT of 2024-03-31, moved to 2025-03-31.
// Measured: orbpos on the moved file within 0.00" of the propagation at
// the date and 0.13" (Ceres), 0.23" (Vesta) 30 days either side; the
// two-body file 23.9" (Ceres) and 40.5" (Vesta) off it at the date.
TEST_F(ImportEpoch, OrbposFollowsThePropagationAroundTheDate) {
    constexpr double date_jd = 2460765.5; // 2025-03-31, a year after the epoch
    struct Case {
        const char* line;
        const char* file;
        double perturbation_min_arcsec; // the two-body file's departure at least
    };
    const Case cases[] = {
        {orbpos_test::ceres_2024_line, "CERES", 15},
        {orbpos_test::vesta_2024_line, "VESTA", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir_.write("line.txt", std::string(c.line) + "\n");
        dir_.make_dir(std::string("moved-") + c.file);
        dir_.make_dir(std::string("two-body-") + c.file);
        const std::string moved = dir_ / (std::string("moved-") + c.file);
        const std::string two_body = dir_ / (std::string("two-body-") + c.file);
        ProcessResult r = run(importer, {"-e", "2025-03-31", "-d", moved, "line.txt"}, dir_.path());
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        r = run(importer, {"-d", two_body, "line.txt"}, dir_.path());
        ASSERT_EQ(0, r.status) << r.err;
        const orbpos::MpcOrbit orbit = read_line(c.line);
        for (double offset : {-30.0, 0.0, 30.0}) {
            const double jd = date_jd + offset;
            const std::vector<double> truth = propagated_direction(orbit, jd);
            const double off = separation_arcsec(truth, orbpos_direction(moved, c.file, jd));
            std::printf("%s at %+g days: moved %.2f\"", c.file, offset, off);
            EXPECT_LT(off, 1.0) << offset;
            if (offset == 0) {
                // The two-body file departs by the perturbation itself.
                const std::vector<double> conic = orbpos_direction(two_body, c.file, jd);
                const double perturbation = separation_arcsec(truth, conic);
                const double between =
                    separation_arcsec(orbpos_direction(moved, c.file, jd), conic);
                std::printf(", two-body %.1f\"", perturbation);
                EXPECT_GT(perturbation, c.perturbation_min_arcsec);
                EXPECT_NEAR(perturbation, between, 1.0);
            }
            std::printf("\n");
        }
    }
}

// What -e refuses, and what it warns of.
TEST_F(ImportEpoch, RefusalsAndWarnings) {
    dir_.write("ceres.txt", std::string(orbpos_test::ceres_2024_line) + "\n");
    dir_.write("apophis.txt", std::string(orbpos_test::apophis_2026_line) + "\n");
    dir_.write("not-a-kernel.bsp", "DAF/SPK but no more");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // the start of standard error
        const char* why;
    };
    const Case cases[] = {
        {{"-e", "2030-01-01", "apophis.txt"},
         0,
         "orbpos-import: apophis.txt:1: warning: passes 0.0003 au from the Earth at TDB JD "
         "2462240.4, between the line's epoch and the date",
         "the Earth encounter of 2029 April 13"},
        {{"-e", "2160-01-01", "ceres.txt"},
         1,
         "orbpos-import: " + kernel_path +
             ": the planetary kernel does not cover the date of -e (TT JD 2509983.500000)\n",
         "a date past the kernel"},
        {{"-K", "missing.bsp", "-e", "2025-01-01", "ceres.txt"},
         1,
         "orbpos-import: missing.bsp: No such file or directory\n",
         "a kernel that is not there"},
        {{"-K", "not-a-kernel.bsp", "-e", "2025-01-01", "ceres.txt"},
         1,
         "orbpos-import: not-a-kernel.bsp: ",
         "a file that is no kernel"},
        {{"-e", "2025-13-01", "ceres.txt"},
         1,
         "orbpos-import: -e: 2025-13-01: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]\n",
         "a date that is none"},
        {{"-K", "missing.bsp", "ceres.txt"},
         1,
         "usage: orbpos-import [-d dir] [-n name] [-f] [-e date [-K kernel]] [file ...]\n",
         "-K without -e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string out = dir_ / "out";
        dir_.make_dir("out");
        std::vector<std::string> args = {"-f", "-d", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = run(importer, args, dir_.path());
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_EQ(0u, r.err.rfind(c.err, 0)) << r.err;
    }
}

} // namespace
