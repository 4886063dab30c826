// orbpos-epoch as a user runs it: a catalogue in, the same catalogue at a
// new epoch out, in input order for any number of threads, plain or gzip,
// bad lines reported and left out.
#include "support/gzip_bytes.hpp"
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string epoch_binary = ORBPOS_EPOCH_BINARY;
const std::string kernel_path = std::string(ORBPOS_SOURCE_DIR) + "/kernel/de431-1850-2150.bsp";

// Each line, the last too, ends with a line feed: lines_of counts only ended lines, and the text
// can be repeated end to end to make a longer catalogue.
const std::string four_minor_planets =
    std::string(orbpos_test::ceres_2024_line) + "\n" + orbpos_test::pallas_2024_line + "\n" +
    orbpos_test::juno_2024_line + "\n" + orbpos_test::vesta_2024_line + "\n";

// Splits at line feeds and drops them. Text after the last line feed is not returned: "ab\ncd"
// gives only "ab", so an output whose last line is cut comes back one line short. Empty text gives
// no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// GoogleTest builds a new fixture object for each test, so each has its own TempDir and no input
// file carries over from one test to another.
class Epoch : public ::testing::Test {
  protected:
    // Runs orbpos-epoch; with stdin_file, its standard input is that file.
    ProcessResult epoch(const std::vector<std::string>& args, const char* stdin_file = nullptr) {
        ProcessSetup setup;
        setup.cwd = dir_.path();
        setup.args = args;
        // The kernel comes from the environment, so the tests' arguments need no -K unless the
        // option itself is tried.
        setup.extra_env = {"ORBPOS_KERNEL=" + kernel_path};
        setup.timeout_ms = 60000;
        if (stdin_file == nullptr) {
            return run_process(epoch_binary, setup);
        }
        // The shell opens the file as standard input. The first argument after the script becomes
        // $0, here the binary, and the rest become "$@", quoted so that each stays one argument.
        // With exec the command takes the shell's place, so the status is its own. stdin_file goes
        // into the script unquoted and must be a plain name without spaces or shell characters.
        setup.args = {"-c", "exec \"$0\" \"$@\" < " + std::string(stdin_file), epoch_binary};
        setup.args.insert(setup.args.end(), args.begin(), args.end());
        return run_process("/bin/sh", setup);
    }
    TempDir dir_;
};

// A recomputed field: columns first..last (1-based) and their last decimal.
struct Field {
    std::size_t first, last;
    // The largest difference allowed between the old and the new value, in the field's own units.
    double unit;
    const char* name;
};
// Only these columns may differ, and only within their unit. The columns between them, such as 36
// and 37, and the epoch in 21 to 25 stay in the byte comparison.
constexpr Field minor_planet_fields[] = {
    {27, 35, 1e-5, "M"}, {38, 46, 1e-5, "argument"}, {49, 57, 1e-5, "node"}, {60, 68, 1e-5, "i"},
    {71, 79, 1e-7, "e"}, {81, 91, 1.5e-8, "n"},      {93, 103, 1e-7, "a"},
};
// The perihelion entry starts at column 23: columns 15 to 22 before it must come back byte for
// byte.
constexpr Field comet_fields[] = {
    {23, 29, 1e-4, "perihelion day"}, {31, 39, 1e-6, "q"},    {42, 49, 1e-6, "e"},
    {52, 59, 1e-4, "argument"},       {62, 69, 1e-4, "node"}, {72, 79, 1e-4, "i"},
};

// At its own epoch a line comes back with its elements to their last
// decimal (n, recomputed from a by Kepler's third law, to the rounding of
// a's seven decimals too) and every other byte as it was.
TEST_F(Epoch, AtItsOwnEpochALineIsItself) {
    struct Case {
        std::string lines;
        const char* date;
        bool comet;
        const char* why;
    };
    const Case cases[] = {
        {four_minor_planets, "2024-03-31", false, "MPCORB.DAT's epoch K243V"},
        {std::string(orbpos_test::encke_2010_line) + "\n", "2010-01-04", true,
         "2P/Encke at its epoch 20100104"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        dir_.write("in.txt", c.lines);
        const ProcessResult r = epoch({"in.txt", c.date});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        const std::vector<std::string> in = lines_of(c.lines);
        const std::vector<std::string> out = lines_of(r.out);
        // This must stop the test on failure, since the loop indexes out by in's count.
        ASSERT_EQ(in.size(), out.size());
        for (std::size_t k = 0; k < in.size(); ++k) {
            ASSERT_EQ(in[k].size(), out[k].size());
            std::string in_kept = in[k];
            std::string out_kept = out[k];
            const auto check = [&](const Field& f) {
                // From 1-based inclusive columns to an offset and a length: M in 27 to 35 gives
                // offset 26 and width 9.
                const std::size_t at = f.first - 1;
                const std::size_t width = f.last - f.first + 1;
                const double was = std::strtod(in[k].substr(at, width).c_str(), nullptr);
                const double is = std::strtod(out[k].substr(at, width).c_str(), nullptr);
                // Decimal steps are not exact in binary, so a difference of just one unit may come
                // out slightly above it. The factor lets that pass: for M the limit is 1.0001e-5,
                // and two steps, 2e-5, still fail.
                EXPECT_LE(std::fabs(was - is), f.unit * 1.0001) << f.name << " of " << in[k];
                // Blanking the checked field in both copies leaves just the other columns for the
                // comparison after the loop.
                in_kept.replace(at, width, width, ' ');
                out_kept.replace(at, width, width, ' ');
            };
            if (c.comet) {
                for (const Field& f : comet_fields) {
                    check(f);
                }
            } else {
                for (const Field& f : minor_planet_fields) {
                    check(f);
                }
            }
            EXPECT_EQ(in_kept, out_kept) << "the columns not recomputed, the epoch among them";
        }
    }
}

// A catalogue of several blocks gives the same bytes on any number of
// threads, plain, compressed, or on standard input.
TEST_F(Epoch, SameBytesForAnyThreadsAndInput) {
    std::string catalogue =
        "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n" + std::string(160, '-') + "\n";
    for (int k = 0; k < 1000; ++k) { // some 3 blocks
        catalogue += four_minor_planets;
    }
    dir_.write("MPCORB.DAT", catalogue);
    dir_.write("MPCORB.DAT.gz", orbpos_test::gzip_bytes(catalogue));
    // The plain run on one thread is the reference for the cases below, so its own start and
    // length are checked first.
    const ProcessResult one = epoch({"-j", "1", "MPCORB.DAT", "2025-03-31"});
    ASSERT_EQ(0, one.status) << one.err;
    // rfind with position 0 matches only at the start of the text, and gives npos otherwise. In
    // the packed epoch K253V, K stands for 20, 25 is the year, 3 is March and V is day 31.
    EXPECT_EQ(0u, one.out.rfind("MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n" +
                                    std::string(160, '-') + "\n00001    3.34  0.15 K253V 181.20803",
                                0))
        << "the header kept, the epoch and elements at 2025-03-31";
    // Lines are rewritten at their old width, so an equal total shows that no line was lost or
    // added.
    EXPECT_EQ(catalogue.size(), one.out.size());
    struct Case {
        std::vector<std::string> args;
        bool on_stdin;
        const char* why;
    };
    // Julian Day 2460765.5 is 2025-03-31 at 0h, the same epoch as the reference. That case gives
    // no -j, so it also covers the default number of threads.
    const Case cases[] = {
        {{"-j", "2", "MPCORB.DAT", "2025-03-31"}, false, "two threads"},
        {{"-j", "7", "MPCORB.DAT", "2025-03-31"}, false, "more threads than blocks"},
        {{"-j", "3", "MPCORB.DAT.gz", "2025-03-31"}, false, "compressed"},
        {{"-", "2460765.5"}, true, "compressed on standard input, the date as a Julian Day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = epoch(c.args, c.on_stdin ? "MPCORB.DAT.gz" : nullptr);
        EXPECT_EQ(0, r.status) << r.err;
        // EXPECT_EQ would print both catalogues whole on a mismatch.
        EXPECT_TRUE(r.out == one.out);
    }
}

// A bad line is named, left out, and makes the status 1; the others are
// written in their order.
TEST_F(Epoch, BadLinesAreReportedAndLeftOut) {
    std::string shifted = orbpos_test::ceres_2024_line;
    // Index 47 is column 48, one of the two blanks between the argument (38 to 46) and the node
    // (49 to 57). The line keeps its length, so only the column check can catch it.
    shifted[47] = '5'; // a digit in a blank column
    const std::string input = std::string(orbpos_test::ceres_2024_line) + "\n" + "not an orbit\n" +
                              shifted + "\n" + orbpos_test::vesta_2024_line + "\n";
    dir_.write("in.txt", input);
    const ProcessResult r = epoch({"-j", "2", "in.txt", "2025-03-31"});
    EXPECT_EQ(1, r.status);
    const std::vector<std::string> out = lines_of(r.out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(0u, out[0].rfind("00001 ", 0));
    EXPECT_EQ(0u, out[1].rfind("00004 ", 0));
    // The numbers count input lines from 1, bad ones included, and the messages come in input
    // order though two threads are at work.
    EXPECT_EQ("orbpos-epoch: in.txt:2: not an orbit line of either Minor Planet Center format\n"
              "orbpos-epoch: in.txt:3: column 48 should be blank: the line's columns have "
              "shifted\n",
              r.err);
}

// Each refusal must give status 1, an empty standard output and exactly one known message, so
// nothing of the catalogue may be written before the arguments, kernel and input are accepted.
TEST_F(Epoch, RefusedArguments) {
    dir_.write("in.txt", four_minor_planets);
    struct Case {
        std::vector<std::string> args;
        std::string err;
        const char* why;
    };
    // The dates reach different checks: 1849 lies within the years 1800 to 2099 but before the
    // kernel's span, so the kernel refuses it, while 2100-01-01 is the first day past those years.
    // The missing.bsp case also shows that -K wins over ORBPOS_KERNEL, which the fixture sets to a
    // real path.
    const Case cases[] = {
        {{"in.txt", "2025-03-31T12:00"},
         "orbpos-epoch: 2025-03-31T12:00: a catalogue's epoch is a day at 0h TT\n",
         "the packed epoch has no time"},
        {{"in.txt", "1849-01-01"},
         "orbpos-epoch: " + kernel_path +
             ": the planetary kernel does not cover the date (TT JD 2396393.5)\n",
         "before the kernel"},
        {{"in.txt", "2100-01-01"},
         "orbpos-epoch: 2100-01-01: a catalogue's epoch lies within 1800 to 2099\n",
         "past the packed epoch's years"},
        {{"-K", "missing.bsp", "in.txt", "2025-03-31"},
         "orbpos-epoch: missing.bsp: No such file or directory\n",
         "no kernel"},
        {{"-j", "0", "in.txt", "2025-03-31"},
         "orbpos-epoch: -j: 0: not a number of threads from 1 to 256\n",
         "no threads"},
        {{"missing.txt", "2025-03-31"},
         "orbpos-epoch: missing.txt: No such file or directory\n",
         "no catalogue"},
        {{"in.txt"}, "usage: orbpos-epoch [-j threads] [-K kernel] catalogue date\n", "no date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = epoch(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

} // namespace
