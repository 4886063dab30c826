// orbpos-sky and its planetary kernel, as a user meets them: where the
// kernel is found (-e, ORBPOS_KERNEL, the installed place, beside the
// command), what is said when a kernel cannot be read or does not cover a
// date, and how far the kernel's Earth moves an element file's places from
// those of ERFA's series.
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
const std::string shipped_kernel = std::string(ORBPOS_SOURCE_DIR) + "/kernel/de431-1850-2150.bsp";
// A fixture kernel of the Earth and the Sun over 1999-12-24 to 2000-02-26
// only (tests/ephemeris/make_spk_fixture.py), and one without the Earth.
const std::string short_kernel =
    std::string(ORBPOS_SOURCE_DIR) + "/tests/ephemeris/corpus_spk/seed_planets_le";
const std::string earthless_kernel =
    std::string(ORBPOS_SOURCE_DIR) + "/tests/ephemeris/corpus_spk/seed_chain";
// The built command's kernel, beside it.
const std::string built_kernel =
    std::filesystem::path(sky_binary).parent_path().string() + "/de431-1850-2150.bsp";

const std::string series_note = ": the Earth outside it from its series (eraEpv00)\n";
const std::string no_kernel_note =
    "orbpos-sky: no planetary kernel found: the Earth from its series (eraEpv00)\n";

class SkyKernel : public ::testing::Test {
  public:
    SkyKernel() {
        setup_.cwd = dir_.path();
        setup_.has_astrpath = true;
        setup_.astrpath = ORBPOS_ELEMENTS_DIR;
    }
    ProcessResult sky(const std::string& binary, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
        setup_.args = args;
        setup_.extra_env = env;
        return run_process(binary, setup_);
    }
    // A copy of the command in DIR/bin, with no kernel in its places
    // unless the test puts one there; its path.
    std::string copied_command() {
        const std::string bin = dir_.make_dir("bin");
        std::string copy = bin + "/orbpos-sky";
        std::filesystem::copy_file(sky_binary, copy);
        return copy;
    }

  protected:
    TempDir dir_;
    ProcessSetup setup_;
};

// Each way the kernel is named or found, and what the command says: a
// named kernel that cannot be read is an error, never a quiet fallback.
TEST_F(SkyKernel, FoundInItsOrderAndRefusedWhenUnreadable) {
    dir_.write("notes.txt", "not a kernel\n");
    const std::string missing = dir_ / "missing.bsp";
    const std::string text = dir_ / "notes.txt";
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> env;
        std::string err;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {{}, {}, "", 0, "the kernel beside the built command, found without configuration"},
        {{"-e", missing},
         {},
         "orbpos-sky: " + missing + ": No such file or directory\n",
         1,
         "-e names a file that is not there"},
        {{"-e", text},
         {},
         "orbpos-sky: " + text + ": not a DAF/SPK file\n",
         1,
         "-e names a file that is no kernel"},
        {{},
         {"ORBPOS_KERNEL=" + missing},
         "orbpos-sky: " + missing + ": No such file or directory\n",
         1,
         "ORBPOS_KERNEL names a file that is not there: no fallback to the built kernel"},
        {{"-e", shipped_kernel},
         {"ORBPOS_KERNEL=" + missing},
         "",
         0,
         "-e comes before ORBPOS_KERNEL"},
        {{}, {"ORBPOS_KERNEL="}, "", 0, "an empty ORBPOS_KERNEL is none"},
        {{"-e", earthless_kernel},
         {},
         "orbpos-sky: " + earthless_kernel +
             ": the kernel does not hold the Earth (399) and the Sun (10) relative to the "
             "barycentre (0) over one span\n",
         1,
         "a kernel without the Earth"},
        {{"-e", short_kernel},
         {},
         "orbpos-sky: " + short_kernel + " covers 1999-12-24 to 2000-02-26" + series_note,
         0,
         "a date the kernel does not cover: said once, the rows written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.options;
        for (const char* operand : {"MARS", "2026-12-20", "2026-12-22", "1"}) {
            args.emplace_back(operand);
        }
        const ProcessResult r = sky(sky_binary, args, c.env);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.status == 0 ? 3U : 0U, rows_of(r.out).size());
    }
}

// The installed place (../share/orbpos beside the command's directory)
// before the command's own directory, and a message once where neither
// holds a kernel.
TEST_F(SkyKernel, InstalledBeforeBesideAndNoneSaidOnce) {
    const std::string command = copied_command();
    ProcessResult r = sky(command, {"MARS", "2026-12-20", "2026-12-22", "1"});
    EXPECT_EQ(no_kernel_note, r.err);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(3U, rows_of(r.out).size());

    std::filesystem::create_symlink(short_kernel, dir_ / "bin/de431-1850-2150.bsp");
    r = sky(command, {"MARS", "2026-12-20"});
    EXPECT_EQ("orbpos-sky: " + dir_ / "bin/de431-1850-2150.bsp" +
                  " covers 1999-12-24 to 2000-02-26" + series_note,
              r.err)
        << "beside the command";

    dir_.make_dir("share");
    dir_.make_dir("share/orbpos");
    std::filesystem::create_symlink(shipped_kernel, dir_ / "share/orbpos/de431-1850-2150.bsp");
    r = sky(command, {"MARS", "2026-12-20"});
    EXPECT_EQ("", r.err) << "the installed kernel comes first";
    EXPECT_EQ(0, r.status);
}

// A span that leaves the kernel: one message, however many rows are
// outside; the same for the catalogue mode's date.
TEST_F(SkyKernel, OutsideTheKernelSaidOnce) {
    ProcessResult r = sky(sky_binary, {"-T", "TT", "MARS", "2396740.5", "2396770.5", "1"});
    EXPECT_EQ("orbpos-sky: " + built_kernel + " covers 1849-12-30 to 2150-01-05" + series_note,
              r.err);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(31U, rows_of(r.out).size());
    dir_.write("lines.txt", "");
    r = sky(sky_binary, {"-T", "TT", "-c", "lines.txt", "2600000.5"});
    EXPECT_EQ(0U, r.err.find("orbpos-sky: " + built_kernel + " covers 1849-12-30 to 2150-01-05" +
                             series_note))
        << r.err;
}

double angle_mas(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    constexpr double radians_per_degree = 0.017453292519943295;
    const double ra1 = number(a[1]) * radians_per_degree;
    const double dec1 = number(a[2]) * radians_per_degree;
    const double ra2 = number(b[1]) * radians_per_degree;
    const double dec2 = number(b[2]) * radians_per_degree;
    const double x = std::cos(dec1) * std::cos(ra1) - std::cos(dec2) * std::cos(ra2);
    const double y = std::cos(dec1) * std::sin(ra1) - std::cos(dec2) * std::sin(ra2);
    const double z = std::sin(dec1) - std::sin(dec2);
    return 2 * std::asin(std::sqrt(x * x + y * y + z * z) / 2) / radians_per_degree * 3.6e6;
}

// An element file's places move only by the Earth: the kernel's DE431
// Earth against ERFA's series, which stays within 11 km of DE431 over
// 1900-2100 (its own documentation) and so moves a place by at most
// 11 km / Delta (plus 1.3 km in Delta's light-time, nothing at these
// digits); the move is larger than 0.01 mas, so the kernel is in use.
TEST_F(SkyKernel, ElementPlacesMoveByTheEarthAlone) {
    constexpr double series_km = 11;
    constexpr double km_per_au = 149597870.7;
    const std::string command = copied_command();
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    const Case cases[] = {
        {{"MARS", "2026-01-01", "2027-01-01", "7"}, "Mars over a year, astrometric"},
        {{"-a", "VENUS", "2026-01-01", "2027-01-01", "7"}, "Venus, apparent"},
        {{"-T", "TT", "-s", "10,50,200", "JUPITER", "1950-01-01", "1951-01-01", "30"},
         "Jupiter from a site in 1950"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult kernel = sky(sky_binary, c.args);
        const ProcessResult series = sky(command, c.args);
        ASSERT_EQ(0, kernel.status);
        ASSERT_EQ(no_kernel_note, series.err);
        const auto a = rows_of(kernel.out);
        const auto b = rows_of(series.out);
        ASSERT_EQ(a.size(), b.size());
        double largest_share = 0;
        double largest_mas = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double mas = angle_mas(a[i], b[i]);
            const double bound_mas = series_km / km_per_au / number(a[i][3]) * 206264806.2;
            EXPECT_LE(mas, bound_mas) << a[i][0];
            largest_share = std::max(largest_share, mas / bound_mas);
            largest_mas = std::max(largest_mas, mas);
        }
        EXPECT_GT(largest_mas, 0.01);
        RecordProperty(c.why, std::to_string(largest_mas) + " mas, " +
                                  std::to_string(100 * largest_share) + "% of the bound");
    }
}

// -b: a name in any case or a NAIF id gives the same rows; the Earth, a
// name the kernel does not know, an id it does not hold, a date outside
// it and no kernel at all are refused, each with its reason.
TEST_F(SkyKernel, BodiesByNameOrIdAndTheirRefusals) {
    const std::vector<std::string> span = {"2026-12-20", "2026-12-22", "1"};
    const auto with_span = [&](std::vector<std::string> args) {
        args.insert(args.end(), span.begin(), span.end());
        return args;
    };
    const ProcessResult mars = sky(sky_binary, with_span({"-b", "mars"}));
    ASSERT_EQ(0, mars.status);
    EXPECT_EQ("", mars.err);
    EXPECT_EQ(3U, rows_of(mars.out).size());
    for (const char* same : {"MARS", "Mars", "4"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(mars.out, sky(sky_binary, with_span({"-b", same})).out);
    }
    const std::string names = "sun, mercury, venus, moon, mars, jupiter, saturn, uranus, "
                              "neptune, pluto, ceres, pallas, juno, vesta, or a NAIF id";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        const char* why;
    };
    const Case cases[] = {
        {{"-b", "earth", "2026-12-20"},
         "orbpos-sky: earth: the Earth is the observer's own body\n",
         "the observer's own body"},
        {{"-b", "399", "2026-12-20"},
         "orbpos-sky: 399: the Earth is the observer's own body\n",
         "the observer's own body by its id"},
        {{"-b", "marz", "2026-12-20"},
         "orbpos-sky: marz: not a body of the planetary kernel: " + names + "\n",
         "no such name"},
        {{"-b", "4x", "2026-12-20"},
         "orbpos-sky: 4x: not a body of the planetary kernel: " + names + "\n",
         "no whole number"},
        {{"-b", "599", "2026-12-20"},
         "orbpos-sky: 599: not in " + built_kernel +
             " at the dates given (it covers 1849-12-30 to 2150-01-05)\n",
         "an id the kernel does not hold (Jupiter itself, not its system's barycentre)"},
        {{"-T", "TT", "-b", "mars", "2300000.5"},
         "orbpos-sky: mars: not in " + built_kernel +
             " at the dates given (it covers 1849-12-30 to 2150-01-05)\n",
         "a date before the kernel: no fallback for a body of the kernel"},
        {{"-T", "TT", "-b", "moon", "2396756.9"},
         "orbpos-sky: moon: not in " + built_kernel +
             " at the dates given (it covers 1849-12-30 to 2150-01-05)\n",
         "within a day of the kernel's first date (its Moon from JD 2396756.22): a day is kept "
         "for the light-time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = sky(sky_binary, c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
    }
    const ProcessResult none = sky(copied_command(), {"-b", "mars", "2026-12-20"});
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("orbpos-sky: -b mars: no planetary kernel found (name one with -e kernel or "
              "ORBPOS_KERNEL)\n",
              none.err)
        << "no Earth from the series either: the body itself needs the kernel";
    const ProcessResult both = sky(sky_binary, {"-b", "mars", "-c", "lines.txt", "2026-12-20"});
    EXPECT_EQ(1, both.status);
    EXPECT_EQ(0U, both.err.find("usage: orbpos-sky")) << "-b and -c: the usage";
}

// A name the kernel holds is still an element file's name first; where no
// such file is found, the message says how to ask the kernel.
TEST_F(SkyKernel, ElementLookupUnchangedWithAHintForTheKernel) {
    setup_.has_astrpath = false;
    ProcessResult r = sky(sky_binary, {"Saturn", "2026-12-20"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-sky: Saturn: element file not found\n"
              "orbpos-sky: for Saturn from the planetary kernel, use -b Saturn\n",
              r.err);
    r = sky(sky_binary, {"eros", "2026-12-20"});
    EXPECT_EQ("orbpos-sky: eros: element file not found\n", r.err) << "not a body of the kernel";
    setup_.has_astrpath = true;
    r = sky(sky_binary, {"saturn", "2026-12-20"});
    EXPECT_EQ(0, r.status) << "SATURN.KPL from ASTRPATH, as before";
    EXPECT_NE(sky(sky_binary, {"-b", "saturn", "2026-12-20"}).out, r.out);
}

// The Sun has no elongation or phase angle: both 0, as its distance from
// itself; its magnitude -26.76 + 5 log10(Delta) by hand.  Pluto has no
// magnitude law: the column is empty.
TEST_F(SkyKernel, TheSunsColumnsAndAnEmptyMagnitude) {
    const auto sun = rows_of(sky(sky_binary, {"-b", "sun", "2026-12-20"}).out);
    ASSERT_EQ(1U, sun.size());
    EXPECT_EQ("0", sun[0][4]) << "r";
    EXPECT_EQ("0", sun[0][5]) << "elongation";
    EXPECT_EQ("0", sun[0][6]) << "phase";
    EXPECT_NEAR(-26.76 + 5 * std::log10(number(sun[0][3])), number(sun[0][7]), 1e-12);
    EXPECT_NEAR(number(sun[0][3]) * 149597870.7 / 299792.458 / 60, number(sun[0][10]), 1e-9)
        << "the light-time is Delta over c";
    const auto pluto = rows_of(sky(sky_binary, {"-b", "pluto", "2026-12-20"}).out);
    ASSERT_EQ(1U, pluto.size());
    EXPECT_EQ("", pluto[0][7]);
}

} // namespace
