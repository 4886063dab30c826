// orbpos-table as a user runs it: its rows against orbpos's own runs, its
// messages and statuses, and its behaviour in a pipe.
#include "support/element_file_text.hpp"
#include "support/expected_output.hpp"
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using orbpos_test::orbpos_binary;
using orbpos_test::orbpos_table_binary;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::split;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

// It ends in its newline, so header.size() is the offset of row 0, and the tests cut it off before
// they split the rows.
const std::string header = "# JD\tL\tlambda\tbeta\tR\n";

// The eccentricity grows from 0.9 by 0.1 a century: it is 1 at JD 2488070
// (T = 1), where the position is 0/0, and beyond 1 after it.
std::string orbit_reaching_e_1() {
    // The qualification is needed: a bare orbit_reaching_e_1() here would find this function
    // itself and recurse without end.
    return orbpos_test::element_file_text(orbpos_test::orbit_reaching_e_1());
}

// GoogleTest builds a new fixture for each test, so files written to dir_ and changes to setup_
// don't carry over from one test to the next. Within a test they do: a stdout target or a timeout
// put into setup_ holds for every later run until the test changes it.
class Table : public ::testing::Test {
  public:
    // Runs start in the temporary directory with the shipped elements directory as the search
    // path. So a test can name a file it has written to dir_, such as "rising", or a shipped one,
    // such as "mars", without a path.
    Table() {
        setup_.cwd = dir_.path();
        setup_.has_astrpath = true;
        setup_.astrpath = ORBPOS_ELEMENTS_DIR;
        dir_.write("RISING.KPL", orbit_reaching_e_1());
    }
    // Replaces only the arguments in the shared setup; whatever else the test has set there
    // applies to this run too.
    ProcessResult table(const std::vector<std::string>& args) {
        setup_.args = args;
        return run_process(orbpos_table_binary, setup_);
    }
    // orbpos's four exponent-form lines for a Julian Day as text.
    ProcessResult orbpos(const std::string& file, const std::string& jd_text) {
        // A copy, so that the arguments of the last table() run stay in setup_. It also takes
        // along any interrupt, timeout or stdout target set there, so a test that sets these
        // should not expect a plain orbpos run from here.
        ProcessSetup setup = setup_;
        setup.args = {file, jd_text + "E"};
        return run_process(orbpos_binary, setup);
    }

  protected:
    TempDir dir_;
    ProcessSetup setup_;
};

// The bits of a number's text, so that -0 and 0 differ.
std::uint64_t bits_of(const std::string& text) {
    // Comparing bits accepts different spellings of one double: 0.5 and 5.0E-01 give the same
    // bits. It also lets a NaN equal itself, which comparing doubles would not.
    return std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
}

// Every sampled row's four values are bit for bit orbpos's for the row's JD.
void expect_rows_as_orbpos(const std::vector<std::string>& rows, const std::string& file,
                           Table* fixture, bool exponent) {
    // The first row, two inner ones and the last, as each costs a process: 32 rows give 0, 10, 16
    // and 31, and a single row is checked four times. The rows must not be empty, since size() - 1
    // would wrap round; callers assert the row count first.
    std::vector<std::size_t> sample = {0, rows.size() / 3, rows.size() / 2, rows.size() - 1};
    for (const std::size_t i : sample) {
        const std::vector<std::string> columns = split(rows[i], '\t');
        // ASSERT leaves only this helper, not the test that called it, which goes on after a
        // failure here.
        ASSERT_EQ(5u, columns.size()) << rows[i];
        std::string jd_text = columns[0];
        // The exponent form pads a positive number with a space, as in " 2.4515450000000000E+06",
        // which must not reach orbpos as part of its argument. orbpos gets the date as the table
        // printed it, so a JD printed with too few digits would give other positions and fail the
        // comparison below.
        jd_text.erase(0, jd_text.find_first_not_of(' '));
        const ProcessResult r = fixture->orbpos(file, jd_text);
        ASSERT_EQ(0, r.status) << jd_text;
        const std::vector<std::string> lines = split(r.out, '\n');
        ASSERT_EQ(4u, lines.size());
        for (std::size_t k = 0; k < 4; ++k) {
            // Column 0 is the JD, so orbpos's line k belongs to column k + 1. With -E both
            // programs write the same form and the text itself must agree; without it the table's
            // spelling differs from orbpos's exponent form, and only the value can be compared.
            if (exponent) {
                EXPECT_EQ(lines[k], columns[k + 1]) << "JD " << jd_text << ", value " << k;
            } else {
                EXPECT_EQ(bits_of(lines[k]), bits_of(columns[k + 1]))
                    << "JD " << jd_text << ": " << lines[k] << " against " << columns[k + 1];
            }
        }
    }
}

TEST_F(Table, RowsAreOrbposRuns) {
    struct Case {
        std::vector<std::string> args;
        std::size_t rows;
        const char* first_jd;
        const char* last_jd;
        const char* err;
    };
    // A table has floor((end - start) / step) + 1 rows. 2026-12-20 to 2027-01-20 is 31 days, so 32
    // rows. For saturn 1000 / 250.5 is 3.99, so 4 rows, the last at -1000000 + 3 x 250.5 =
    // -999248.5, short of the end. The end itself is a row when the steps reach it, as in 3652.5 /
    // 36.525 = 100 steps and 101 rows for venus.
    const Case cases[] = {
        {{"mars", "2026-12-20", "2027-01-20", "1"}, 32, "2461394.5", "2461425.5", ""},
        {{"mars", "2451545", "2451546", "0.1"}, 11, "2451545", "2451546", ""},
        {{"jupiter", "2026-12-20T06:30", "2026-12-20T06:30", "1"},
         1,
         "2461394.7708333335",
         "2461394.7708333335",
         ""},
        {{"-E", "venus", "2000-01-01T12:00:00", "2010-01-01", "36.525"},
         101,
         " 2.4515450000000000E+06",
         " 2.4551975000000000E+06",
         ""},
        {{"--", "saturn", "-1000000", "-999000", "250.5"},
         4,
         "-1000000",
         "-999248.5",
         "orbpos-table: SATURN.KPL is valid for 2378496.5-2469807.5; JD -1e+06 lies outside "
         "it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ProcessResult r = table(c.args);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.err, r.err);
        // rfind from position 0 can match only there, so this is a test for a prefix. It has to
        // stop the test on failure, because the substr below counts on the header being present.
        ASSERT_EQ(0u, r.out.rfind(header, 0));
        const std::vector<std::string> rows = split(r.out.substr(header.size()), '\n');
        // split gives no empty piece after the last newline; otherwise the count would be one too
        // high.
        ASSERT_EQ(c.rows, rows.size());
        EXPECT_EQ(c.first_jd, split(rows.front(), '\t')[0]);
        EXPECT_EQ(c.last_jd, split(rows.back(), '\t')[0]);
        const bool exponent = c.args[0] == "-E";
        // The file is argument 1 when -E or -- comes first, and argument 0 otherwise.
        expect_rows_as_orbpos(rows, c.args[exponent || c.args[0] == "--" ? 1 : 0], this, exponent);
    }
}

// (1) Ceres's line with its inclination made 90 degrees, through
// orbpos-import: tan i is 1.6e16 there, and psi near pi for half the orbit.
// beta and lambda from tests/data/polar_reference.py.
TEST_F(Table, PolarOrbitFromAnImportedLine) {
    std::string line = orbpos_test::ceres_line;
    // Both texts are 12 characters long, so the fields after the inclination keep their columns.
    // If the line lost this text, find would return npos and replace would throw rather than leave
    // the orbit unchanged.
    line.replace(line.find("   10.58862 "), 12, "   90.00000 ");
    dir_.write("polar.txt", line + "\n");
    ProcessSetup import = setup_;
    import.args = {"-n", "polar", "polar.txt"};
    // The import runs in the fixture's directory, so the table can then find its result under the
    // name polar. Without that file the rest of the test has nothing to read, hence ASSERT.
    ASSERT_EQ(0, run_process(ORBPOS_IMPORT_BINARY, import).status);
    struct Row {
        const char* jd;
        double latitude_deg;
        double longitude_deg;
    };
    // In a plane at right angles to the ecliptic the longitude stays fixed between the poles and
    // only the latitude moves, here from -58.8 towards -90 degrees.
    const Row expected[] = {
        {"2459000.5", -58.837403960243382756, 260.28698000000000255},
        {"2459050.5", -68.053873420318753173, 260.28698000000000546},
        {"2459100.5", -77.245794525580229311, 260.28698000000001225},
        {"2459150.5", -86.452913457868682612, 260.28698000000005335},
    };
    const ProcessResult r = table({"polar", "2459000.5", "2459150.5", "50"});
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_EQ(0u, r.out.rfind(header, 0));
    const std::vector<std::string> rows = split(r.out.substr(header.size()), '\n');
    ASSERT_EQ(std::size(expected), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::vector<std::string> columns = split(rows[k], '\t');
        ASSERT_EQ(5u, columns.size());
        EXPECT_EQ(expected[k].jd, columns[0]);
        // The table puts lambda in column 2 and beta in column 3, the reverse of the order in Row.
        const double beta = std::strtod(columns[3].c_str(), nullptr);
        const double lambda = std::strtod(columns[2].c_str(), nullptr);
        EXPECT_NEAR(expected[k].latitude_deg, beta, 1e-12) << expected[k].jd;
        // Doubles near 260 are 5.7e-14 apart, so 1e-12 allows about 17 roundings in the last
        // place.
        EXPECT_NEAR(expected[k].longitude_deg, lambda, 1e-12) << expected[k].jd;
    }
}

TEST_F(Table, ArgumentErrors) {
    const std::string usage = "usage: orbpos-table [-E] file start end step\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The doubled -E is accepted as an option twice, and the usage message comes from the three
    // operands left over. 0 to 1e9 by 1 asks for 1000000001 rows, above the limit of 100000000.
    const Case cases[] = {
        {{}, usage},
        {{"mars", "2451545", "2451546"}, usage},
        {{"mars", "2451545", "2451546", "1", "extra"}, usage},
        {{"-x", "mars", "2451545", "2451546", "1"}, usage},
        {{"-E", "-E", "2451545", "2451546", "1"}, usage},
        {{"mars", "2026-13-01", "2451546", "1"},
         "orbpos-table: 2026-13-01: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]\n"},
        {{"mars", "2451545", "soon", "1"},
         "orbpos-table: soon: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]\n"},
        {{"mars", "2451545", "2451546", "0"},
         "orbpos-table: 0: the step is not a positive number of days\n"},
        {{"mars", "2451545", "2451546", "-1"},
         "orbpos-table: -1: the step is not a positive number of days\n"},
        {{"mars", "2451545", "2451546", "nan"},
         "orbpos-table: nan: the step is not a positive number of days\n"},
        {{"mars", "2451546", "2451545", "1"}, "orbpos-table: the end is before the start\n"},
        {{"mars", "0", "1e9", "1"}, "orbpos-table: more than 100000000 rows\n"},
        {{"pluto9", "2451545", "2451546", "1"}, "orbpos-table: pluto9: element file not found\n"},
    };
    // Only line ends and no values: the file is found, so the message is about its contents and
    // not the "element file not found" that pluto9 gets.
    dir_.write("SHORT.KPL", std::string(24, '\n'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ProcessResult r = table(c.args);
        EXPECT_EQ(1, r.status);
        // Not even the header is written before the arguments and the file have been accepted.
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
    const ProcessResult r = table({"short", "2451545", "2451546", "1"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-table: short: fewer than 25 values in the element file\n", r.err);
}

TEST_F(Table, FaultEndsTheTableAfterTheRowsBeforeIt) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "floating-point traps under a wrapper";
    }
    // Rows every 3652.5 days from the epoch: row 10 is T = 1, where e = 1.
    const ProcessResult r = table({"rising", "2451545", "2561120", "3652.5"});
    EXPECT_EQ(3, r.status);
    EXPECT_EQ("orbpos-table: floating-point fault at JD 2488070\n"
              "Floating point error: Domain.\nAbnormal program termination\n",
              r.err);
    const std::vector<std::string> rows = split(r.out.substr(header.size()), '\n');
    ASSERT_EQ(10u, rows.size()) << "rows 0 to 9 are written, the faulting row is not";
    EXPECT_EQ('\n', r.out.back());
    // 2451545 + 9 x 3652.5, the last date before the fault.
    EXPECT_EQ("2484417.5", split(rows.back(), '\t')[0]);
    // Of 10 rows this takes 0, 3, 5 and 9, so the row just before the fault is compared as well.
    expect_rows_as_orbpos(rows, "rising", this, false);
    const ProcessResult at_fault = orbpos("rising", "2488070");
    EXPECT_EQ(3, at_fault.status) << "orbpos faults at the same date";
}

// The shipped Mars file's text without its validity note.
std::string mars_text() {
    // Binary mode keeps the file's line ends as they are, so a copy differs from the shipped file
    // only in its note.
    std::ifstream file(std::string(ORBPOS_ELEMENTS_DIR) + "/MARS.KPL", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string mars = text.str();
    const std::size_t note = mars.find("# valid ");
    // EXPECT and not ASSERT, which returns without a value and so can't be used in a function that
    // returns a string. The if below then keeps erase from throwing on npos.
    EXPECT_NE(std::string::npos, note);
    if (note != std::string::npos) {
        // Takes the note with its newline. On a last line without one, npos + 1 is 0 and 0 - note
        // wraps to a huge count, which erases up to the end of the text.
        mars.erase(note, mars.find('\n', note) + 1 - note);
    }
    return mars;
}

// A row outside the file's validity span is written, with one warning for
// the whole table; the status is what it would be without the note.
TEST_F(Table, WarnsOnceOfRowsOutsideTheValiditySpan) {
    // The word after the two dates comes back in the warning, as "is fitted for"; a word such as
    // measured is reported as "is valid for".
    const std::string fitted = "# valid 2461010.5 2461436.5 fitted\n";
    const std::string mars = mars_text();
    dir_.write("FITTED.KPL", fitted + mars);
    dir_.write("IMPORTED.KPL", mars + "# valid 2460800.5 2461200.5 good\n");
    // Multiples of 0.25 are exact in binary, so with the step 0.25 the rows fall on both ends of
    // this span without rounding.
    dir_.write("MEASURED.KPL", "# valid -100 0.25 measured\r\n" + mars);
    dir_.write("plain.kpl", mars + "# valid 2461010.5 2461436.5\n"); // no word: no note
    dir_.write("lower.kpl", fitted + mars);
    const std::string outside = "orbpos-table: FITTED.KPL is fitted for 2461010.5-2461436.5; JD ";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        const char* why;
    };
    // Both ends belong to the span: 2461010.5 + 426 = 2461436.5 gives two rows and no warning,
    // while 2461010.4999999995, the next double below the start, gives one. The warning names the
    // first row outside, not the start of the table: from 2461430 by 0.5, the row 2461436.5 is
    // still inside and 2461437 is named.
    const Case cases[] = {
        {{"fitted", "2474041.5", "2475041.5", "1"},
         outside + "2474041.5 lies outside it\n",
         "all 1001 rows after the span, more than one batch of them"},
        {{"fitted", "2461430", "2461440", "0.5"},
         outside + "2461437 lies outside it\n",
         "the first row after the span"},
        {{"-E", "fitted", "2461000", "2461020", "5"},
         outside + "2461000 lies outside it\n",
         "rows before the span, in exponent form"},
        {{"fitted", "2461010.5", "2461436.5", "426"}, "", "the span's two ends"},
        {{"fitted", "2461010.5", "2461010.5", "1"}, "", "one row at its start"},
        {{"fitted", "2461010.4999999995", "2461010.4999999995", "1"},
         outside + "2461010.4999999995 lies outside it\n",
         "a row just before it"},
        {{"imported", "2026-12-20", "2027-01-20", "1"},
         "orbpos-table: IMPORTED.KPL is good for 2460800.5-2461200.5; JD 2461394.5 lies "
         "outside it\n",
         "a note at the end of the file"},
        {{"measured", "-100.5", "0.5", "0.25"},
         "orbpos-table: MEASURED.KPL is valid for -100-0.25; JD -100.5 lies outside it\n",
         "another word, negative days, a carriage return"},
        {{"plain", "0", "10", "1"}, "", "a malformed note is no note"},
        {{"mars", "2378496", "2378497", "1"},
         "orbpos-table: MARS.KPL is valid for 2378496.5-2469807.5; JD 2378496 lies outside it\n",
         "the shipped file, half a day before its table's 1800-01-01"},
        {{"mars", "2469807", "2469808", "1"},
         "orbpos-table: MARS.KPL is valid for 2378496.5-2469807.5; JD 2469808 lies outside it\n",
         "the shipped file, half a day after its table's 2050-01-01"},
        {{"mars", "2378496.5", "2469807.5", "91311"}, "", "the shipped file at both ends"},
        {{"lower", "0", "1", "1"},
         "orbpos-table: LOWER.KPL is fitted for 2461010.5-2461436.5; JD 0 lies outside it\n",
         "the name it was looked up by, not the name on the disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = table(c.args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(c.err, r.err);
        std::vector<std::string> plain_args = c.args;
        // A reference into plain_args, so that the assignment below changes the file in the
        // argument list. No case here starts with --, so -E is the only thing that can shift it.
        std::string& file = plain_args[c.args[0] == "-E" ? 1 : 0];
        file = "mars";
        const ProcessResult plain = table(plain_args);
        // The messages of this run are not compared: MARS.KPL has a span of its own and warns
        // about dates such as 0.
        ASSERT_EQ(0, plain.status);
        EXPECT_EQ(plain.out, r.out) << "the same rows as the file without its note";
    }
}

TEST_F(Table, WarningOutsideTheSpanLeavesAFaultsStatus) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "floating-point traps under a wrapper";
    }
    // A span of a single date: row 0 lies on it, and row 1 at 2451545 + 3652.5 = 2455197.5 is the
    // first outside. The warning is therefore due well before the fault at row 10, and must come
    // first in the error output.
    dir_.write("STALE.KPL", "# valid 2451545 2451545 fitted\n" + orbit_reaching_e_1());
    const ProcessResult r = table({"stale", "2451545", "2561120", "3652.5"});
    EXPECT_EQ(3, r.status);
    EXPECT_EQ("orbpos-table: STALE.KPL is fitted for 2451545-2451545; JD 2455197.5 lies outside "
              "it\n"
              "orbpos-table: floating-point fault at JD 2488070\n"
              "Floating point error: Domain.\nAbnormal program termination\n",
              r.err);
    EXPECT_EQ(10, std::count(r.out.begin(), r.out.end(), '\n') - 1) << "rows 0 to 9";
}

// START = END is one row whatever the step; otherwise a step that would
// give two rows the same JD is refused before anything is written.
TEST_F(Table, StepsBelowTheResolutionOfTheDates) {
    // 0 and -1 are refused for a longer span but accepted here, since the step is not used when
    // one row is all there is.
    for (const char* step : {"1e-300", "0", "-1", "1e308", "4.9e-324"}) {
        SCOPED_TRACE(step);
        const ProcessResult r = table({"mars", "2451545", "2451545", step});
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        const std::vector<std::string> rows = split(r.out.substr(header.size()), '\n');
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("2451545", split(rows[0], '\t')[0]);
        expect_rows_as_orbpos(rows, "mars", this, false);
    }
    struct Case {
        std::vector<std::string> args;
        std::string err;
        const char* why;
    };
    // The spacing of doubles doubles at 2^21 = 2097152, from 2.33e-10 to 4.66e-10 days, so 3e-10
    // is wide enough only below it. The spans are kept small so that the row limit doesn't answer
    // first: 0.02 / 3e-10 is about 67 million rows, below 100 million.
    const Case cases[] = {
        {{"mars", "2451545", "2451545.001", "1e-10"},
         "orbpos-table: 1e-10: the step is below the resolution of the dates\n",
         "JDs near 2451545 are 4.66e-10 days apart"},
        {{"mars", "2097151.99", "2097152.01", "3e-10"},
         "orbpos-table: 3e-10: the step is below the resolution of the dates\n",
         "fine enough below 2^21, too fine above it"},
        {{"mars", "-2451545.001", "-2451545", "1e-10"},
         "orbpos-table: 1e-10: the step is below the resolution of the dates\n",
         "negative dates"},
        {{"mars", "2451545", "2451546", "1e-300"},
         "orbpos-table: more than 100000000 rows\n",
         "too many rows is said first"},
        {{"mars", "2451545", "2451546", "0"},
         "orbpos-table: 0: the step is not a positive number of days\n",
         "a zero step for a span of more than one row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = table(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
    // One spacing of the dates apart: 2^-31 days, each row a different double.
    const ProcessResult fine =
        table({"mars", "2451545", "2451545.000000001", "4.656612873077393e-10"});
    // 2451545.000000001 is read as the nearest double, 2 x 2^-31 days above 2451545, so the step
    // of 2^-31 fits twice and gives three rows.
    EXPECT_EQ(0, fine.status);
    EXPECT_EQ(header + "2451545\t", fine.out.substr(0, header.size() + 8));
    const std::vector<std::string> rows = split(fine.out.substr(header.size()), '\n');
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("2451545.0000000005", split(rows[1], '\t')[0]);
    EXPECT_EQ("2451545.000000001", split(rows[2], '\t')[0]);
}

// Options end at the first operand or at --: what follows is never taken
// for an option, and never reordered.
TEST_F(Table, OptionsEndAtTheFirstOperand) {
    // The shipped file says its table's span, and a date so long ago lies
    // outside it.
    const std::string before_mars_span =
        "orbpos-table: MARS.KPL is valid for 2378496.5-2469807.5; JD -100 lies outside it\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string first_row_start; // the first row's beginning, when rows are written
        const char* why;
    };
    // In exponent form the minus sign stands where a positive number has its space. The first
    // row's JD shows that the dates were read as operands: -1e2 after the file is -100, and -E in
    // the same place is a bad date rather than an option.
    const Case cases[] = {
        {{"mars", "-100", "-99", "1"},
         0,
         before_mars_span,
         "-100\t",
         "negative dates after the file"},
        {{"-E", "mars", "-1e2", "-99", "1"},
         0,
         before_mars_span,
         "-1.0000000000000000E+02\t",
         "a negative date with an exponent"},
        {{"-EE", "--", "mars", "-100", "-100", "-1"},
         0,
         before_mars_span,
         "-1.0000000000000000E+02\t",
         "grouped letters, --, and a negative step for one row"},
        {{"mars", "-E", "-99", "1"},
         1,
         "orbpos-table: -E: not a Julian Day or a date YYYY-MM-DD[THH:MM[:SS]]\n",
         "",
         "a letter after the file is an operand"},
        {{"--", "-E", "0", "1", "1"},
         1,
         "orbpos-table: -E: element file not found\n",
         "",
         "after --, a file named -E"},
        {{"-E"}, 1, "usage: orbpos-table [-E] file start end step\n", "", "no operands"},
        {{"-e", "mars", "0", "1", "1"},
         1,
         "usage: orbpos-table [-E] file start end step\n",
         "",
         "options are case-sensitive"},
        {{"--exponent", "mars", "0", "1", "1"},
         1,
         "usage: orbpos-table [-E] file start end step\n",
         "",
         "no long form of -E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = table(c.args);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
        // A refused run must leave the output empty, without a header; an accepted one is checked
        // only up to the first JD, as the values are compared elsewhere.
        if (c.status == 0) {
            EXPECT_EQ(header + c.first_row_start,
                      r.out.substr(0, header.size() + c.first_row_start.size()));
        } else {
            EXPECT_EQ("", r.out);
        }
    }
}

TEST_F(Table, LastRowOfAHundredThousandStepsHasNoDrift) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "100000 rows under a wrapper take minutes";
    }
    // Adding up the step would fail here. Dates of this size are multiples of 2^-31 days, and 0.1
    // is 214748364.8 of them, so each addition would round up by 0.2 of a spacing, or 9.3e-11
    // days. After 100000 steps the date would be 9.3e-6 days too late.
    const ProcessResult r = table({"mars", "2451545", "2461545", "0.1"});
    ASSERT_EQ(0, r.status);
    // The output ends in a newline, so the search starts one character before it and finds the
    // newline that ends the row before last.
    const std::size_t last_start = r.out.rfind('\n', r.out.size() - 2) + 1;
    EXPECT_EQ("2461545", split(r.out.substr(last_start), '\t')[0]) << "2451545 + 100000 x 0.1";
    EXPECT_EQ(100'002, std::count(r.out.begin(), r.out.end(), '\n')) << "the header and the rows";
}

TEST_F(Table, BreakAfterRowsFlushesWholeRows) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    // The break has to come after the first rows and long before the table is done; the timeout
    // only keeps a run that ignores the break from holding up the tests.
    setup_.interrupt_after_ms = 300;
    setup_.timeout_ms = 10000;
    // Exactly 100000000 rows, the most that are accepted: one more day would be refused before any
    // row is written.
    const ProcessResult r = table({"mars", "0", "99999999", "1"});
    EXPECT_FALSE(r.timed_out) << "the rows would take minutes";
    // A break has a status of its own, apart from 1 for errors and 3 for a floating-point fault.
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("orbpos-table: MARS.KPL is valid for 2378496.5-2469807.5; JD 0 lies outside it\n",
              r.err)
        << "the shipped file's span, said at the first row";
    ASSERT_GT(r.out.size(), header.size()) << "rows were written before the break";
    EXPECT_EQ('\n', r.out.back()) << "the rows end whole";
    const std::vector<std::string> rows = split(r.out.substr(header.size()), '\n');
    EXPECT_EQ(5u, split(rows.back(), '\t').size());
    // From 0 by steps of 1, row k has JD k, so the last JD matches the count only if no row was
    // lost or written twice on the way.
    EXPECT_EQ(std::to_string(rows.size() - 1), split(rows.back(), '\t')[0]);
}

TEST_F(Table, BreakWhileWaitingForTheFile) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    // Opening a FIFO for reading blocks until something opens it for writing, which nothing does
    // here, so the break arrives while the program is still waiting for its elements.
    ASSERT_EQ(0, mkfifo((dir_ / "FIFO.KPL").c_str(), 0600));
    setup_.interrupt_after_ms = 100;
    setup_.timeout_ms = 5000;
    const ProcessResult r = table({"fifo", "0", "10", "1"});
    EXPECT_FALSE(r.timed_out) << "the FIFO has no writer: the run would wait for ever";
    EXPECT_EQ(2, r.status);
    // The header too waits until the file has been read.
    EXPECT_EQ("", r.out);
}

TEST_F(Table, OutputThatCannotBeWritten) {
    setup_.stdout_target = StdoutTarget::broken_pipe;
    ProcessResult r = table({"mars", "2451545", "2452545", "1"});
    EXPECT_EQ(SIGPIPE, r.signal) << "a closed pipe ends the run as it does any filter";
    EXPECT_EQ("", r.err);
    // The target is still the broken pipe. With the signal ignored the write fails with EPIPE
    // instead, which the program has to turn into a status itself.
    setup_.ignore_sigpipe = true;
    r = table({"mars", "2451545", "2452545", "1"});
    EXPECT_EQ(1, r.status) << "and quietly when SIGPIPE is ignored";
    EXPECT_EQ("", r.err);
    // Writes to /dev/full fail with ENOSPC, a real error and not a reader that has gone away, so
    // this one does get a message.
    setup_.stdout_target = StdoutTarget::dev_full;
    r = table({"mars", "2451545", "2452545", "1"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-table: write error: No space left on device\n", r.err);
}

// The table's dates are TT, as the element files count them: a zone is
// refused, now is the clock's UTC turned to TT (TAI - UTC = 37 s since
// 2017-01-01, IERS Bulletin C, so TT - UTC = 69.184 s).
TEST_F(Table, DatesInTtRefuseZonesAndTakeNowInTt) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // An offset out of range is reported as such, before the refusal of zones in general. The 101
    // digits are one byte over the limit, and the message repeats them in full.
    const Case cases[] = {
        {{"mars", "2027-01-01T22:00Z", "2027-01-02", "1"},
         "orbpos-table: 2027-01-01T22:00Z: Z or an offset from UTC makes the time UTC, and these "
         "dates are TT\n"},
        {{"mars", "2027-01-01", "2027-01-01T23:00+01:00", "1"},
         "orbpos-table: 2027-01-01T23:00+01:00: Z or an offset from UTC makes the time UTC, and "
         "these dates are TT\n"},
        {{"mars", "2027-01-01T23:00-15", "2027-01-02", "1"},
         "orbpos-table: 2027-01-01T23:00-15: the offset from UTC is beyond 14:00 either way\n"},
        {{"mars", std::string(101, '1'), "2027-01-02", "1"},
         "orbpos-table: " + std::string(101, '1') + ": longer than 100 bytes, which no date is\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ProcessResult r = table(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
    // A millisecond's margin for the rounding of a Julian Day (40 us here),
    // on the clock the program reads (std::time's coarse one may lag it by
    // a few milliseconds across a second's turn).
    const auto unix_seconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // 2440587.5 is the Julian Day of the Unix epoch, 1970-01-01 00:00 UTC, and a day has 86400 s.
    // The clock is read before and after the run, so the program may take its reading at any
    // moment between, however slowly it starts.
    const double before = 2440587.5 + (unix_seconds() - 1e-3) / 86400;
    const ProcessResult r = table({"mars", "now", "now", "1"});
    const double after = 2440587.5 + (unix_seconds() + 1e-3) / 86400;
    ASSERT_EQ(0, r.status) << r.err;
    const std::vector<std::string> rows = split(r.out.substr(header.size()), '\n');
    ASSERT_EQ(1u, rows.size());
    const double jd = std::strtod(split(rows[0], '\t')[0].c_str(), nullptr);
    // TT runs ahead of UTC by 69.184 s, about 0.0008 days, far more than the margin, so a table
    // that printed UTC would fall below this bound unless the run itself took over a minute.
    EXPECT_GE(jd, before + 69.184 / 86400);
    EXPECT_LE(jd, after + 69.184 / 86400);
    // orbpos is given the JD printed in the row and not "now", so the time that has passed since
    // doesn't matter.
    expect_rows_as_orbpos(rows, "mars", this, false);
}

} // namespace
