// orbpos-fit -b: a body of the planetary kernel fitted over a span, the
// kernel found where the commands look for it, and what it refuses.
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::TempDir;

// Runs the built orbpos-fit as a separate process and checks its exit status, standard output and
// standard error. The tests share a fixture that starts the program in a temporary directory with
// ORBPOS_KERNEL under the test's control, so relative file names resolve there. Refusals are
// compared with the whole error text, so a change of wording in the program must be made here too.
// Successful runs are judged by the first output line, which names the kernel that was read.
const std::string fitter = ORBPOS_FIT_BINARY;
const std::string shipped_kernel = std::string(ORBPOS_SOURCE_DIR) + "/kernel/de431-1850-2150.bsp";
constexpr const char* kernel_name = "de431-1850-2150.bsp";

constexpr const char* usage =
    "usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table\n"
    "       orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] [-K kernel] -b body start "
    "end\n"
    "                  [step]\n";

// The first line of a fitted file, which names where its rows came from.
std::string first_line(const std::string& text) {
    // With no newline in the text, find gives npos, and npos + 1 wraps to 0, so the result is
    // empty rather than the whole text.
    return text.substr(0, text.find('\n') + 1);
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by another.
class FitKernel : public ::testing::Test {
  protected:
    // Runs a program with ORBPOS_KERNEL as given ("" for none) in the
    // temporary directory.
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& kernel_variable = "") {
        ProcessSetup setup;
        setup.cwd = dir_.path();
        setup.args = args;
        // The variable is passed even when empty: the last run of KernelSearchOrder expects an
        // empty value to be reported as not set.
        setup.extra_env = {"ORBPOS_KERNEL=" + kernel_variable};
        setup.timeout_ms = 60000;
        return run_process(program, setup);
    }
    TempDir dir_;
};

TEST_F(FitKernel, RefusedArgumentsAndSpans) {
    // The table serves two cases: as the operand that -K may not accompany without -b, and as a
    // readable file that is no kernel.
    dir_.write("table.txt", "2461406.5 1 0 0\n2461407.5 1 0.01 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
        const char* why;
    };
    const std::string k = shipped_kernel;
    // Refusals that arise once the kernel is open carry this prefix, with the body and the kernel
    // path as given to -K.
    const std::string in = "orbpos-fit: mars in " + k + ": ";
    // The numbers follow from the spans. 2027-01-01 to 2027-02-01 is 31 days, a quarter of which
    // is 7.75, so a step of 10 leaves too wide a gap. Near 1e17 neighbouring doubles are 16 apart,
    // so adding the default step of 1 changes nothing, though the end lies about 1000 days after
    // the start.
    const Case cases[] = {
        {{"-K", k, "table.txt"}, usage, "-K belongs to -b"},
        {{"-b", "mars", "2027-01-01"}, usage, "a start without an end"},
        {{"-b", "mars", "2027-01-01", "2027-02-01", "1", "x"}, usage, "a fourth operand"},
        {{"-K", k, "-b", "moon", "2027-01-01", "2027-02-01"},
         "orbpos-fit: -b: moon: not a body of the kernel (mercury, venus, emb, mars, jupiter, "
         "saturn, uranus, neptune, pluto)\n",
         "the Moon is in the kernel, but no heliocentric orbit"},
        {{"-K", k, "-b", "Mars", "2027-01-01", "2027-02-01"},
         "orbpos-fit: -b: Mars: not a body of the kernel (mercury, venus, emb, mars, jupiter, "
         "saturn, uranus, neptune, pluto)\n",
         "names are lower case, as the manual gives them"},
        {{"-K", k, "-b", "mars", "1849-06-01", "1850-06-01"},
         in + "the kernel does not cover the body relative to the Sun over the whole span\n",
         "the kernel begins in 1850"},
        {{"-K", k, "-b", "mars", "2150-01-01", "2150-06-01"},
         in + "the kernel does not cover the body relative to the Sun over the whole span\n",
         "and ends in 2150"},
        {{"-K", k, "-b", "mars", "2027-02-01", "2027-01-01"},
         "orbpos-fit: the end is before the start\n",
         "a span backwards"},
        {{"-K", k, "-b", "mars", "2027-01-01", "2027-02-01", "0"},
         "orbpos-fit: 0: the step is not a positive number of days\n",
         "a step of 0"},
        {{"-K", k, "-b", "mars", "2027-01-01", "2027-02-01", "day"},
         "orbpos-fit: day: the step is not a positive number of days\n",
         "a step that is no number"},
        {{"-K", k, "-b", "mars", "1e17", "1.00000000000001e17"},
         "orbpos-fit: 1: the step is below the resolution of the dates\n",
         "the default step where a day is below the dates' resolution"},
        {{"-K", k, "-b", "mars", "2027-01-01", "2027-02-01", "10"},
         in + "row 2: a gap of more than a quarter of the span\n",
         "rows too far apart to fit"},
        {{"-K", k, "-b", "mars", "2027-01-01T00:00Z", "2027-02-01"},
         "orbpos-fit: 2027-01-01T00:00Z: Z or an offset from UTC makes the time UTC, and these "
         "dates are TT\n",
         "the kernel's dates are TDB, never UTC"},
        {{"-K", k, "-e", "2027-03-01", "-b", "mars", "2027-01-01", "2027-02-01"},
         in + "the epoch JD 2461465.5 lies outside the table's span, JD 2461406.5 to 2461437.5\n",
         "an epoch outside the rows"},
        {{"-K", "none.bsp", "-b", "mars", "2027-01-01", "2027-02-01"},
         "orbpos-fit: none.bsp: No such file or directory\n",
         "a kernel that is not there"},
        {{"-K", "table.txt", "-b", "mars", "2027-01-01", "2027-02-01"},
         "orbpos-fit: table.txt: not a DAF/SPK file\n",
         "a file that is no kernel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = run(fitter, c.args);
        EXPECT_EQ(1, r.status);
        // A refusal must leave standard output empty, so that no partial elements reach a
        // redirected file.
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

TEST_F(FitKernel, TheKernelIsNeverReplaced) {
    // The test works on a copy, so a program that did overwrite its kernel would not damage the
    // shipped one.
    std::filesystem::copy_file(shipped_kernel, dir_ / kernel_name);
    const std::string before = dir_.read(kernel_name);
    const ProcessResult r = run(
        fitter, {"-o", kernel_name, "-K", kernel_name, "-b", "mars", "2027-01-01", "2027-02-01"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(std::string("orbpos-fit: ") + kernel_name +
                  ": the kernel itself: the fit would replace it\n",
              r.err);
    // The contents are compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files
    // on a failure.
    EXPECT_TRUE(dir_.read(kernel_name) == before);
}

// The kernel is the option's, else ORBPOS_KERNEL's, else the one installed
// next to the executable's directory, else the one beside the executable:
// a copy of orbpos-fit in bin/, the shipped kernel linked into each place.
TEST_F(FitKernel, KernelSearchOrder) {
    dir_.make_dir("bin");
    dir_.make_dir("share/orbpos");
    const std::string program = dir_ / "bin/orbpos-fit";
    // The last two search places are relative to the running program, so it must itself stand in
    // the temporary bin/. copy_file carries the permissions over, and the copy stays executable.
    std::filesystem::copy_file(fitter, program);
    const std::string option = dir_ / "option.bsp";
    const std::string variable = dir_ / "variable.bsp";
    // The path keeps its "bin/.." because the program's output is compared as text; a normalised
    // path would name the same file but fail the match.
    const std::string installed = dir_ / "bin/../share/orbpos/" + kernel_name;
    const std::string beside = dir_ / "bin/" + kernel_name;
    struct Case {
        bool option, variable, installed, beside;
        std::string used;
        const char* why;
    };
    // Each of the first four rows leaves the lower-ranked places filled, so a wrong order shows up
    // as another path in the output.
    const Case cases[] = {
        {true, true, true, true, option, "the option first"},
        {false, true, true, true, variable, "then the variable"},
        {false, false, true, true, installed, "then the installed place"},
        {false, false, false, true, beside, "then beside the executable"},
        {true, false, false, false, option, "an option alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& [wanted, path] : {std::pair{c.option, option},
                                           {c.variable, variable},
                                           {c.installed, installed},
                                           {c.beside, beside}}) {
            // The old link goes first because create_symlink throws when the path exists. Removing
            // a link leaves its target alone, and removing a missing path is no error.
            std::filesystem::remove(path);
            if (wanted) {
                std::filesystem::create_symlink(shipped_kernel, path);
            }
        }
        std::vector<std::string> args = {"-b", "mars", "2027-01-01", "2027-02-01"};
        if (c.option) {
            args.insert(args.begin(), {"-K", option});
        }
        const ProcessResult r = run(program, args, c.variable ? variable : "");
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        // All the links lead to the same kernel, so the fitted numbers could not tell them apart;
        // only the path in this line can.
        EXPECT_EQ("# Elements fitted by orbpos-fit to the positions of mars in " + c.used + "\n",
                  first_line(r.out));
    }
    // This run also needs the installed link gone, which the table's last row sees to; a new last
    // row that sets installed would break it. option.bsp still exists, but no -K names it.
    std::filesystem::remove(beside);
    const ProcessResult none = run(program, {"-b", "mars", "2027-01-01", "2027-02-01"});
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("", none.out);
    EXPECT_EQ("orbpos-fit: no planetary kernel: ORBPOS_KERNEL is not set and neither " + installed +
                  " nor " + beside + " is a file\n",
              none.err);
}

} // namespace
