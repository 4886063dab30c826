// orbpos-fit as a user runs it: a table in, an element file or a clear
// refusal out, with nothing on standard output when it refuses.
#include "support/expected_output.hpp"
#include "support/gzip_bytes.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

const std::string fitter = ORBPOS_FIT_BINARY;

// A circular orbit of radius 1 au in the ecliptic, moving k radians a day,
// sampled every `step` days from JD 2451545 for `rows` rows.
std::string circle_table(int rows, double step) {
    const double k = 0.01720209895;
    std::string text = "# a circle\n";
    for (int i = 0; i < rows; ++i) {
        const double t = i * step;
        char line[128];
        (void)std::snprintf(line, sizeof line, "%.17g %.17g %.17g 0\n", 2451545 + t,
                            std::cos(k * t), std::sin(k * t));
        text += line;
    }
    return text;
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An element file's lines that are not comments: the 25 values.
std::string value_lines(const std::string& file) {
    std::string values;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '#') {
            values += line + "\n";
        }
    }
    return values;
}

class Fit : public ::testing::Test {
  protected:
    ProcessResult fit(const std::vector<std::string>& args) {
        ProcessSetup setup;
        setup.cwd = dir_.path();
        setup.args = args;
        setup.stdout_target = target_;
        setup.timeout_ms = 60000;
        return run_process(fitter, setup);
    }
    TempDir dir_;
    StdoutTarget target_ = StdoutTarget::pipe;
};

TEST_F(Fit, WritesAnElementFileThatOrbposReads) {
    dir_.write("circle.txt", circle_table(100, 2));
    const ProcessResult r = fit({"-k", "1", "-c", "a test circle", "circle.txt"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find("# a test circle\n"));
    EXPECT_NE(std::string::npos, r.out.find("valid only within the span"));
    EXPECT_NE(std::string::npos, r.out.find("Degree 1"));
    EXPECT_NE(std::string::npos, r.out.find("the node is held")) << "i = 0";
    EXPECT_NE(std::string::npos, r.out.find("the perihelion")) << "e = 0";
    EXPECT_EQ(std::string::npos, r.out.find("flat valley")) << "a well-determined fit: no stall";
    EXPECT_NE(std::string::npos, r.out.find("\n2451644.5\n")) << "the middle date, at 0h";
    dir_.write("CIRCLE.KPL", r.out);
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"circle", "2451645E"}; // 100 days on: 100 k radians = 98.56 degrees
    const ProcessResult position = run_process(orbpos_test::orbpos_binary, setup);
    ASSERT_EQ(0, position.status);
    const double longitude =
        std::strtod(position.out.c_str() + position.out.find('\n') + 1, nullptr);
    EXPECT_NEAR(0.01720209895 * 100 * 180 / std::numbers::pi, longitude, 1e-6);
}

// The epoch as a Julian Day or a calendar date: the same file either way.
TEST_F(Fit, EpochAsJulianDayOrDate) {
    dir_.write("circle.txt", circle_table(100, 2));
    struct Case {
        std::string date;
        std::string julian_day; // by hand: 2000-01-01 12:00 is JD 2451545
        const char* why;
    };
    const Case cases[] = {
        {"2000-04-09", "2451643.5", "midnight, 99 days after 2000-01-01 0h"},
        {"2000-04-09T12:00", "2451644", "noon"},
        {"2000-04-09T18:00:00.0", "2451644.25", "with seconds and a fraction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult by_date = fit({"-k", "1", "-e", c.date, "circle.txt"});
        ASSERT_EQ(0, by_date.status) << by_date.err;
        const ProcessResult by_jd = fit({"-k", "1", "-e", c.julian_day, "circle.txt"});
        ASSERT_EQ(0, by_jd.status) << by_jd.err;
        EXPECT_EQ(by_jd.out, by_date.out);
        EXPECT_NE(std::string::npos, by_date.out.find("\n" + c.julian_day + "\n"));
    }
    for (const char* date : {"2000-02-30", "2000-04-09T24:00", "2000-04-09 "}) {
        SCOPED_TRACE(date);
        const ProcessResult r = fit({"-e", date, "circle.txt"});
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(
            "usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table\n"
            "       orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] [-K kernel] -b body "
            "start end\n"
            "                  [step]\n",
            r.err);
    }
}

// The epoch is TT, as the element files count it: a zone is refused with
// its reason (a text that is no date stays a usage error).
TEST_F(Fit, EpochWithAZoneIsRefused) {
    dir_.write("circle.txt", circle_table(100, 2));
    const ProcessResult r = fit({"-e", "2000-04-09T12:00Z", "circle.txt"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("orbpos-fit: 2000-04-09T12:00Z: Z or an offset from UTC makes the time UTC, and "
              "these dates are TT\n",
              r.err);
}

TEST_F(Fit, CompressedTable) {
    const std::string table = circle_table(100, 2);
    dir_.write("circle.txt", table);
    dir_.write("circle.txt.gz", orbpos_test::gzip_bytes(table));
    const std::string cut = orbpos_test::gzip_bytes(table);
    dir_.write("cut.gz", cut.substr(0, cut.size() - 10));
    const ProcessResult plain = fit({"-k", "1", "circle.txt"});
    ASSERT_EQ(0, plain.status) << plain.err;
    const ProcessResult compressed = fit({"-k", "1", "circle.txt.gz"});
    EXPECT_EQ(0, compressed.status);
    EXPECT_EQ("", compressed.err);
    const std::string named = "positions of circle.txt";
    std::string expected = plain.out;
    expected.replace(expected.find(named), named.size(), "positions of circle.txt.gz");
    EXPECT_EQ(expected, compressed.out);
    const ProcessResult failed = fit({"-k", "1", "cut.gz"});
    EXPECT_EQ(1, failed.status);
    EXPECT_EQ("", failed.out);
    EXPECT_EQ("orbpos-fit: cut.gz: the gzip data is cut short\n", failed.err);
}

TEST_F(Fit, RefusedTables) {
    std::string unsorted = circle_table(40, 1);
    const std::size_t third = unsorted.find('\n', unsorted.find('\n', unsorted.find('\n') + 1) + 1);
    unsorted.insert(third + 1, "2451500 1 0 0\n");
    std::string escaping = "# faster than escape\n";
    for (int i = 0; i < 40; ++i) {
        escaping += std::to_string(2451545 + i) + " 1 " + std::to_string(0.05 * i) + " 0\n";
    }
    struct Case {
        std::string table;
        std::string err;
    };
    const Case cases[] = {
        {circle_table(7, 1),
         "orbpos-fit: t.txt: too few rows: 7 rows give 21 equations (3 a row), fewer "
         "than the 24 coefficients to fit\n"},
        {unsorted, "orbpos-fit: t.txt: row 3: the dates are not increasing\n"},
        {circle_table(40, 1) + "2451584 1 0 0\n",
         "orbpos-fit: t.txt: row 41: the dates are not increasing\n"},
        {circle_table(40, 1) + "2451700 1 0 0\n",
         "orbpos-fit: t.txt: row 41: a gap of more than a quarter of the span\n"},
        {circle_table(40, 1) + "2451585 nan 0 0\n",
         "orbpos-fit: t.txt: line 42: not a row of four finite numbers: JD x y z\n"},
        {circle_table(40, 1) + "2451585 1.2.3 0\n",
         "orbpos-fit: t.txt: line 42: not a row of four finite numbers: JD x y z\n"},
        {circle_table(40, 1) + "2451585 1 0 0x\n",
         "orbpos-fit: t.txt: line 42: not a row of four finite numbers: JD x y z\n"},
        {escaping,
         "orbpos-fit: t.txt: the middle row's orbit is not an ellipse (e >= 1 or a <= 0)\n"},
        {"", "orbpos-fit: t.txt: fewer than two rows\n"},
    };
    for (const Case& c : cases) {
        dir_.write("t.txt", c.table);
        const ProcessResult r = fit({"t.txt"});
        EXPECT_EQ(1, r.status) << c.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

TEST_F(Fit, UsageAndOutput) {
    const std::string usage =
        "usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table\n"
        "       orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] [-K kernel] -b body "
        "start end\n"
        "                  [step]\n";
    dir_.write("circle.txt", circle_table(100, 2));
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"-k", "4", "circle.txt"},
                                                 {"-k", "x", "circle.txt"},
                                                 {"-e", "soon", "circle.txt"},
                                                 {"circle.txt", "circle.txt"},
                                                 {"-q", "circle.txt"},
                                                 {"-c", "two\n2451545", "circle.txt"},
                                                 {"-c", "end\x1A", "circle.txt"}}) {
        const ProcessResult r = fit(args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(usage, r.err);
    }
    const ProcessResult missing = fit({"nothing.txt"});
    EXPECT_EQ("orbpos-fit: nothing.txt: No such file or directory\n", missing.err);
    target_ = StdoutTarget::dev_full;
    const ProcessResult full = fit({"-k", "1", "circle.txt"});
    EXPECT_EQ(1, full.status);
    EXPECT_EQ("orbpos-fit: write error: No space left on device\n", full.err);
}

// A table too large for the memory the run may have: a message and status
// 1, not an abort.  200,000 rows at degree 1 make a 58 MB Jacobian, which
// the solver copies again to factorise it: more than the 100 MB allowed.
TEST_F(Fit, OutOfMemory) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a wrapper needs the address space for itself";
    }
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
    dir_.write("big.txt", circle_table(200000, 0.5));
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"-k", "1", "big.txt"};
    setup.timeout_ms = 60000;
    setup.address_space_limit_bytes = 100L << 20;
    const ProcessResult r = run_process(fitter, setup);
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ("orbpos-fit: out of memory\n", r.err);
    EXPECT_EQ("", r.out);
}

// Only the rows are kept: a table of 20 MB of blank lines around its rows
// fits within 100 MB of address space (kept as lines, they took 32 bytes
// each, 640 MB).
TEST_F(Fit, BlankLinesTakeNoMemory) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a wrapper needs the address space for itself";
    }
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
    std::string table;
    table.resize(20000000, '\n');
    dir_.write("t.txt", table + circle_table(100, 2));
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"-k", "1", "t.txt"};
    setup.address_space_limit_bytes = 100L << 20;
    const ProcessResult r = run_process(fitter, setup);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find("\n# valid 2451545 2451743 fitted\n"));
}

// -o writes the file only when the fit succeeds, through a temporary that
// is gone afterwards: a failed fit, an epoch outside the span, a comment too
// long, a place that cannot take the file or the table itself leave the
// old file as it was.
TEST_F(Fit, OutputFileIsReplacedOnlyByAFit) {
    const std::string old_file = "# an older, good file\n";
    struct Case {
        std::vector<std::string> args;
        std::string table;
        std::string err;
    };
    const Case cases[] = {
        {{"-o", "M.KPL", "t.txt"},
         circle_table(7, 1),
         "orbpos-fit: t.txt: too few rows: 7 rows give 21 equations (3 a row), fewer than the 24 "
         "coefficients to fit\n"},
        {{"-o", "M.KPL", "-e", "2451500", "t.txt"},
         circle_table(40, 1),
         "orbpos-fit: t.txt: the epoch JD 2451500 lies outside the table's span, JD 2451545 to "
         "2451584\n"},
        {{"-o", "M.KPL", "-c", std::string(8190, 'c'), "t.txt"},
         circle_table(40, 1),
         "orbpos-fit: -c: the comment is longer than 8189 bytes, the most a comment line of "
         "the file holds\n"},
        {{"-o", "no/M.KPL", "t.txt"},
         circle_table(40, 1),
         "orbpos-fit: no/M.KPL: No such file or directory\n"},
        {{"-o", "d", "t.txt"}, circle_table(40, 1), "orbpos-fit: d: Is a directory\n"},
        {{"-o", "t.txt/M.KPL", "t.txt"},
         circle_table(40, 1),
         "orbpos-fit: t.txt/M.KPL: Not a directory\n"},
        {{"-o", "./t.txt", "t.txt"},
         circle_table(40, 1),
         "orbpos-fit: ./t.txt: the table itself: the fit would replace it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const TempDir dir;
        dir.write("t.txt", c.table);
        dir.write("M.KPL", old_file);
        dir.make_dir("d");
        ProcessSetup setup;
        setup.cwd = dir.path();
        setup.args = c.args;
        const ProcessResult r = run_process(fitter, setup);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(old_file, file_text(dir / "M.KPL"));
        EXPECT_EQ((std::vector<std::string>{"M.KPL", "d", "t.txt"}), names_in(dir.path()));
    }
    // The table itself on standard input, redirected from the file.
    const TempDir dir;
    dir.write("t.txt", circle_table(40, 1));
    ProcessSetup shell;
    shell.cwd = dir.path();
    shell.args = {"-c", "\"$0\" -o t.txt - < t.txt", fitter};
    const ProcessResult r = run_process("/bin/sh", shell);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-fit: t.txt: the table itself: the fit would replace it\n", r.err);
    EXPECT_EQ(circle_table(40, 1), file_text(dir / "t.txt"));
}

// A file size limit (ulimit -f) that the element file would pass is a
// write error like a full disk: status 1, the reason, no temporary left.
TEST_F(Fit, FileSizeLimitIsAWriteError) {
    const TempDir dir;
    dir.write("t.txt", circle_table(40, 1));
    ProcessSetup setup;
    setup.cwd = dir.path();
    const std::string binary = fitter;
    const ProcessResult r = orbpos_test::run_in_child(
        [&] {
            const rlimit one_kib = {1024, 1024};
            if (setrlimit(RLIMIT_FSIZE, &one_kib) != 0) {
                return 126;
            }
            execl(binary.c_str(), binary.c_str(), "-o", "M.KPL", "t.txt",
                  static_cast<char*>(nullptr));
            return 127;
        },
        setup);
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ(0, r.signal);
    EXPECT_EQ("orbpos-fit: M.KPL: File too large\n", r.err);
    EXPECT_EQ((std::vector<std::string>{"t.txt"}), names_in(dir.path()));
}

TEST_F(Fit, OutputFileHoldsWhatStandardOutputWould) {
    dir_.write("circle.txt", circle_table(100, 2));
    dir_.write("M.KPL", "# an older file\n");
    const ProcessResult to_stdout = fit({"-k", "1", "circle.txt"});
    ASSERT_EQ(0, to_stdout.status) << to_stdout.err;
    const ProcessResult to_file = fit({"-o", "M.KPL", "-k", "1", "circle.txt"});
    ASSERT_EQ(0, to_file.status) << to_file.err;
    EXPECT_EQ("", to_file.out);
    EXPECT_EQ("", to_file.err);
    EXPECT_EQ(to_stdout.out, file_text(dir_ / "M.KPL"));
    EXPECT_EQ((std::vector<std::string>{"M.KPL", "circle.txt"}), names_in(dir_.path()));
    struct stat status = {};
    ASSERT_EQ(0, stat((dir_ / "M.KPL").c_str(), &status));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0666 & ~mask, status.st_mode & 0777) << "as a shell's > makes it";
}

// The file says over which dates it was fitted, for the companion commands
// to read: the table's first and last Julian Days.
TEST_F(Fit, ValidSpanLine) {
    struct Case {
        std::string table;
        std::string line;
    };
    std::string quarter_days = "# rows at a quarter day\n";
    for (int i = 0; i < 40; ++i) {
        const double t = 0.25 + i;
        char line[128];
        (void)std::snprintf(line, sizeof line, "%.17g %.17g %.17g 0\n", 2451545 + t,
                            std::cos(0.01720209895 * t), std::sin(0.01720209895 * t));
        quarter_days += line;
    }
    const Case cases[] = {
        {circle_table(100, 2), "# valid 2451545 2451743 fitted\n"},
        {quarter_days, "# valid 2451545.25 2451584.25 fitted\n"},
    };
    for (const Case& c : cases) {
        dir_.write("t.txt", c.table);
        const ProcessResult r = fit({"-k", "1", "t.txt"});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.out.find("\n" + c.line)) << r.out;
    }
}

// A control byte of the table's name shows as '?' in the file: a line feed
// would make the rest of the name a value line and shift every value, and
// byte 1A would end the file for orbpos.
TEST_F(Fit, ControlBytesOfTheTableNameStayInItsComment) {
    dir_.write("circle.txt", circle_table(100, 2));
    const ProcessResult plain = fit({"-k", "1", "circle.txt"});
    ASSERT_EQ(0, plain.status) << plain.err;
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"m\n2400000.5", "m?2400000.5"},
        {"end\x1A", "end?"},
        {"tab\there\r", "tab?here?"},
    };
    for (const Case& c : cases) {
        dir_.write(c.name, circle_table(100, 2));
        const ProcessResult r = fit({"-k", "1", c.name});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(0U, r.out.find("# Elements fitted by orbpos-fit to the positions of " + c.shown +
                                 "\n"));
        EXPECT_EQ(value_lines(plain.out), value_lines(r.out));
    }
}

// An epoch outside the table's dates is refused: the polynomials would be
// evaluated far from where they were fitted (-e 1e300 gave a file 647,604"
// off).  The span's own ends are inside it.
TEST_F(Fit, EpochOutsideTheSpan) {
    dir_.write("t.txt", circle_table(40, 1)); // JD 2451545 to 2451584
    struct Case {
        const char* epoch;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"1e300", 1,
         "orbpos-fit: t.txt: the epoch JD 1e+300 lies outside the table's span, JD 2451545 to "
         "2451584\n"},
        {"2451544.9", 1,
         "orbpos-fit: t.txt: the epoch JD 2451544.9 lies outside the table's span, JD 2451545 "
         "to 2451584\n"},
        {"2000-02-10", 1, // 40 days after 2000-01-01 0h, JD 2451544.5
         "orbpos-fit: t.txt: the epoch JD 2451584.5 lies outside the table's span, JD 2451545 to "
         "2451584\n"},
        {"2451545", 0, ""},
        {"2451584", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epoch);
        const ProcessResult r = fit({"-k", "1", "-e", c.epoch, "t.txt"});
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status == 0, !r.out.empty());
    }
}

// -o naming a pipe (or a device, such as /dev/null) writes into it: a
// file renamed over it would take its place.
TEST_F(Fit, OutputIntoAPipeLeavesThePipe) {
    dir_.write("circle.txt", circle_table(100, 2));
    const ProcessResult to_stdout = fit({"-k", "1", "circle.txt"});
    ASSERT_EQ(0, to_stdout.status) << to_stdout.err;
    const std::string pipe = dir_ / "pipe";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    // Open first, and without waiting, so that the fit's writes end in the pipe's buffer.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, reader);
    const ProcessResult to_pipe = fit({"-o", "pipe", "-k", "1", "circle.txt"});
    std::string got;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(reader, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    close(reader);
    EXPECT_EQ(0, to_pipe.status) << to_pipe.err;
    EXPECT_EQ(to_stdout.out, got);
    struct stat status = {};
    ASSERT_EQ(0, lstat(pipe.c_str(), &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ((std::vector<std::string>{"circle.txt", "pipe"}), names_in(dir_.path()));
}

// Without -e, the epoch is the middle of the span rounded to a day's start
// (0h, a Julian Day ending in .5), or, where that lies outside a span
// shorter than a day, the middle itself: never outside the span.
TEST_F(Fit, DefaultEpochLiesWithinTheSpan) {
    struct Case {
        int rows;
        double step_days;
        const char* epoch_line;
    };
    const Case cases[] = {
        {40, 1, "\n2451564.5\n"},          // JD 2451545 to 2451584, middle 2451564.5
        {41, 1, "\n2451565.5\n"},          // JD 2451545 to 2451585, middle 2451565
        {13, 0.03125, "\n2451545.1875\n"}, // JD 2451545 to 2451545.375
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epoch_line);
        dir_.write("t.txt", circle_table(c.rows, c.step_days));
        const ProcessResult r = fit({"-k", "1", "t.txt"});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.out.find("# epoch (Julian Day)" + std::string(c.epoch_line)))
            << r.out;
    }
}

// The longest -c comment is written whole; one byte more is refused, never cut.
TEST_F(Fit, CommentThatDoesNotFitItsLine) {
    dir_.write("t.txt", circle_table(40, 1));
    const std::string longest(8189, 'c');
    const ProcessResult whole = fit({"-k", "1", "-c", longest, "t.txt"});
    ASSERT_EQ(0, whole.status) << whole.err;
    EXPECT_NE(std::string::npos, whole.out.find("\n# " + longest + "\n"));
    const ProcessResult refused = fit({"-k", "1", "-c", longest + "c", "t.txt"});
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("", refused.out);
    EXPECT_EQ("orbpos-fit: -c: the comment is longer than 8189 bytes, the most a comment line "
              "of the file holds\n",
              refused.err);
}

// A break during the fit ends the run with status 2 (it was killed by the
// signal), with nothing written: no temporary left, the old file kept.
TEST_F(Fit, BreakDuringAFit) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a wrapper takes the break before the program's handler is in place";
    }
    dir_.write("t.txt", circle_table(100000, 0.5)); // about two seconds' fit
    dir_.write("M.KPL", "# an older file\n");
    for (const bool to_file : {true, false}) {
        SCOPED_TRACE(to_file ? "-o" : "standard output");
        ProcessSetup setup;
        setup.cwd = dir_.path();
        setup.args = {"-k", "1", "t.txt"};
        if (to_file) {
            setup.args.insert(setup.args.begin(), {"-o", "M.KPL"});
        }
        setup.interrupt_after_ms = 300;
        setup.timeout_ms = 60000;
        const ProcessResult r = run_process(fitter, setup);
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ("# an older file\n", file_text(dir_ / "M.KPL"));
        EXPECT_EQ((std::vector<std::string>{"M.KPL", "t.txt"}), names_in(dir_.path()));
    }
}

} // namespace
