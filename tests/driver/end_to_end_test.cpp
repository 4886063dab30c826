// The built program, run as a user runs it: arguments, element files,
// ASTRPATH, and the exact bytes and status that come back.
#include "support/element_file_text.hpp"
#include "support/expected_output.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

using orbpos_test::fault_lines;
using orbpos_test::not_found_tail;
using orbpos_test::orbpos_binary;
using orbpos_test::too_few_tail;

// Starts the orbpos binary in a temporary directory and compares its standard output, standard
// error and exit status with expected values. Tests write small element files there or point
// ASTRPATH at the shipped ones, then describe the run in a ProcessSetup and hand it to
// run_process. The expected statuses are 0 for a report, 1 for a usage, lookup, file or write
// error, 2 for a break and 3 for a floating-point fault. Several tests change one ProcessSetup
// between runs, so a setting made for one run stays in force for the next.
const std::string elements_dir = ORBPOS_ELEMENTS_DIR;

// Element values: a circle of radius 1 in the ecliptic, with one value changed.
std::string orbit_with(int index, const std::string& value) {
    // The index counts value lines from 0: 0 is the epoch, 1 to 4 belong to the mean longitude L,
    // and 13 is in the inclination. The heading line is not a value.
    return orbpos_test::element_file_text(
        orbpos_test::with_value(orbpos_test::resting_circle(), index, value), "# test orbit\n");
}

// One run and its complete result. Both streams are compared in full, so an unexpected extra
// message fails the case as well.
struct Golden {
    const char* why;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

// The test framework builds a new fixture for each test, so files written by one test are not
// visible to the next.
class EndToEnd : public ::testing::Test {
  protected:
    ProcessResult run(const std::vector<std::string>& args) {
        ProcessSetup setup;
        setup.args = args;
        // The element files are looked up from the working directory here, which is why tests
        // write them into dir_ before calling run.
        setup.cwd = dir_.path();
        return run_process(orbpos_binary, setup);
    }
    TempDir dir_;
};

TEST_F(EndToEnd, MessagesAndStatuses) {
    // A file needs 25 values, and an empty line counts as the value 0. The heading is not counted,
    // so these 24 empty lines are one short.
    dir_.write("SHORT.KPL", "# only 24\n" + std::string(24, '\n'));
    // With the date 1e308, T is about 1e308 / 36525 = 2.7e303. Multiplied by 1e300 it passes the
    // largest double, about 1.8e308, so the element overflows.
    dir_.write("FAR.KPL", orbit_with(3, "1e300"));
    dir_.write("NAN.KPL", orbit_with(13, "+NAN"));
    dir_.write("CIRCLE.KPL", orbit_with(0, "2451545.0"));
    const Golden cases[] = {
        {"no arguments", {}, "", "usage: orbpos file date\n", 1},
        {"a file without a date", {"circle"}, "", "usage: orbpos file date\n", 1},
        {"no --help of its own", {"--help"}, "", "usage: orbpos file date\n", 1},
        {"no --version of its own", {"--version"}, "", "usage: orbpos file date\n", 1},
        {"-h is a file name", {"-h", "2451545"}, "", "-h" + not_found_tail, 1},
        {"not found names the argument as typed",
         {"Pluto9", "2451545"},
         "",
         "Pluto9" + not_found_tail,
         1},
        {"too few values", {"short", "2451545"}, "", "short" + too_few_tail, 1},
        {"a date that overflows an element", {"far", "1e308"}, "", fault_lines("Overflow"), 3},
        {"an undefined inclination", {"nan", "2451545"}, "", fault_lines("Domain"), 3},
        {"a calendar date that overflows",
         {"circle", "1e308", "1"},
         "",
         fault_lines("Overflow"),
         3},
        {"an undefined Julian Day", {"circle", "+NAN"}, "", fault_lines("Domain"), 3},
        {"the fault comes before the lookup",
         {"missing", "1e308", "1"},
         "",
         fault_lines("Overflow"),
         3},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.status == 3 && orbpos_test::under_wrapper()) {
            continue; // a wrapper such as valgrind does not trap floating-point faults
        }
        const ProcessResult r = run(c.args);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status, r.status);
    }
}

// L, lambda, beta and R of Mars at J2000.0 from tests/data/reference.py
// (40-digit arithmetic): 355.44656795, 359.44830262416689, -1.4194542374185037,
// 1.3911591150613973.
const std::string mars_j2000_labelled = "\x82\x6B = 355.446568\xDF  \x83\xC9 = 359.448303\xDF  "
                                        "\x83\xC0 = -1.419454\xDF  \x82\x71 =   1.3911591\n";

TEST_F(EndToEnd, LabelledReportIsOneExactLine) {
    ProcessSetup setup;
    setup.has_astrpath = true;
    setup.astrpath = elements_dir;
    // Four spellings of one instant: 1.5 January 2000 is Julian Day 2451545.0. Arguments after the
    // day are ignored. The lower-case e in 2.451545e6 is an ordinary exponent and keeps the
    // labelled report, whereas an upper-case E would select the exponent form.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"mars", "2451545.0"},
                                               {"mars", "2000", "1", "1.5"},
                                               {"mars", "2.451545e6"},
                                               {"mars", "2000", "1", "1.5", "ignored", "too"}}) {
        // The shipped file, found through ASTRPATH from an empty directory.
        setup.cwd = dir_.path();
        setup.args = args;
        const ProcessResult r = run_process(orbpos_binary, setup);
        EXPECT_EQ(mars_j2000_labelled, r.out) << args[1];
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

// Splits the exponent report at its line ends and checks the layout of each line on the way. A
// line is a sign column, a digit, the point and 16 decimals, 19 characters in all, so the E stands
// at index 19 and the three exponent characters bring the length to 23.
std::vector<double> exponent_values(const std::string& out) {
    std::vector<double> values;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        EXPECT_EQ(23u, line.size()) << line;
        EXPECT_EQ('E', line[19]) << line;
        values.push_back(std::strtod(line.c_str(), nullptr));
    }
    // After the last line end, start is one past it. Text without a closing line end would leave
    // start short of the size. Empty output passes here and yields no values, so callers must
    // check the count.
    EXPECT_EQ(out.size(), start) << "the report ends with a line end";
    return values;
}

// An upper-case E in the first date argument selects this form, whether it is a bare suffix as in
// 2451545.0E, part of the number as in 2.451545E6, or attached to the year of a calendar date.
TEST_F(EndToEnd, ExponentReportIsFourLines) {
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.has_astrpath = true;
    setup.astrpath = elements_dir;
    // Mars from the shipped file; L, lambda, beta and R from
    // tests/data/reference.py (40-digit arithmetic).
    struct Case {
        std::vector<std::string> args;
        // In the order of the report lines: L, lambda, beta, R.
        double expected[4];
    };
    const Case cases[] = {
        {{"mars", "2451545.0E"},
         {355.44656795, 359.44830262416690, -1.4194542374185038, 1.3911591150613973}},
        {{"mars", "2.451545E6"},
         {355.44656795, 359.44830262416690, -1.4194542374185038, 1.3911591150613973}},
        {{"mars", "2000E", "1", "1.5"},
         {355.44656795, 359.44830262416690, -1.4194542374185038, 1.3911591150613973}},
        {{"mars", "2026E", "12", "20"},
         {116.90888953272497, 123.10087933900205, 1.7725642905165014, 1.6387045785863427}},
        {{"mars", "1800E", "1", "1"},
         {235.62724736157543, 225.34855251054367, 0.15606789883086069, 1.5597403542888284}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        setup.args = c.args;
        const ProcessResult r = run_process(orbpos_binary, setup);
        EXPECT_EQ(0, r.status);
        const std::vector<double> values = exponent_values(r.out);
        // Must be an ASSERT: the loop below indexes four values, and a failed run may have given
        // fewer.
        ASSERT_EQ(4u, values.size());
        for (std::size_t i = 0; i < 4; ++i) {
            // An absolute tolerance, the same for degrees and for the radius R, because the
            // reference values are rounded decimals and the program works in doubles.
            EXPECT_NEAR(c.expected[i], values[i], 1e-8);
        }
    }
}

TEST_F(EndToEnd, CalendarFormsAndSignedZeros) {
    // L = -360 reduces to a negative zero, printed with its sign.  M is
    // that zero too, but the first Kepler correction -0 + (M - E) = +0 makes
    // E, and with it the longitude, a positive zero.
    dir_.write("TURN.KPL", orbit_with(1, "-360"));
    const std::string turn = "\x82\x6B =  -0.000000\xDF  \x83\xC9 =   0.000000\xDF  "
                             "\x83\xC0 =  0.000000\xDF  \x82\x71 =   1.0000000\n";
    EXPECT_EQ(turn, run({"turn", "2451545"}).out);
    // Three date arguments mean day 1: 2000 3 is JD 2451604.5.
    dir_.write("CIRCLE.KPL", orbit_with(2, "36000"));
    const ProcessResult month_only = run({"circle", "2000E", "3"});
    // Checked first because two failed runs would both have empty output and compare equal below.
    EXPECT_EQ(0, month_only.status);
    EXPECT_EQ(run({"circle", "2451604.5E"}).out, month_only.out);
    EXPECT_EQ(run({"circle", "2000E", "3", "1"}).out, month_only.out);
}

TEST_F(EndToEnd, LookupFromTheCommandLine) {
    const std::string astr = dir_.make_dir("my elements");
    dir_.write("my elements/venus.kpl", orbit_with(0, "2451545.0"));
    // Gives the run a working directory that holds an element file, but none for Venus, so the
    // first lookup can succeed only through ASTRPATH.
    dir_.write("cwd/CIRCLE.KPL", orbit_with(0, "2451545.0"));
    ProcessSetup setup;
    setup.cwd = dir_.path() + "/cwd";
    setup.has_astrpath = true;
    setup.astrpath = astr;
    setup.args = {"Venus", "2451545E"};
    ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_EQ(0, r.status) << "a directory with a space, a lower-case file name";
    EXPECT_EQ(" 0.0000000000000000E+00\n 0.0000000000000000E+00\n 0.0000000000000000E+00\n"
              " 1.0000000000000000E+00\n",
              r.out);
    // Same argument and directory as before. That the file is now missing shows that the first run
    // found it through ASTRPATH. The message repeats the argument in its typed case.
    setup.has_astrpath = false;
    r = run_process(orbpos_binary, setup);
    EXPECT_EQ("Venus" + not_found_tail, r.err) << "ASTRPATH unset";
    // The longest single argument Linux passes to a program is 128 KiB.
    setup.args = {std::string(120000, 'x'), "2451545"};
    r = run_process(orbpos_binary, setup);
    EXPECT_EQ(1, r.status) << "an over-long name is not found";
    // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 120000
    // characters; the byte count is shown instead.
    EXPECT_TRUE(setup.args[0] + not_found_tail == r.err) << r.err.size() << " bytes on stderr";
}

TEST_F(EndToEnd, BreakEndsARunBlockedOnAFifo) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    // Opening a FIFO for reading blocks until a writer opens it, and none does here, so the run is
    // still waiting when the break arrives after 300 ms.
    ASSERT_EQ(0, mkfifo((dir_ / "FIFO.KPL").c_str(), 0600));
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"fifo", "2451545"};
    setup.interrupt_after_ms = 300;
    // Bounds the test if the break does not end the run; timed_out then reports it.
    setup.timeout_ms = 5000;
    const ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_GE(r.after_interrupt_ms, 0) << "the break was sent";
}

TEST_F(EndToEnd, UnwrittenReportIsAFailure) {
    dir_.write("CIRCLE.KPL", orbit_with(0, "2451545.0"));
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"circle", "2451545"};
    // Writes to /dev/full fail with "no space left" although the open succeeds. A report this
    // short can sit in the output buffer until it is flushed, so the failure may appear only then,
    // and must still change the status.
    setup.stdout_target = StdoutTarget::dev_full;
    ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos: write error: No space left on device\n", r.err);
    // With descriptor 1 closed the report has nowhere to go, and the error becomes "Bad file
    // descriptor". The element file is the same, so the differing message comes from the output
    // alone.
    setup.stdout_target = StdoutTarget::closed;
    r = run_process(orbpos_binary, setup);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos: write error: Bad file descriptor\n", r.err);
}

} // namespace
