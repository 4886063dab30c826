// What the companion commands share, run as a user runs them: -h,
// --help and --version, their usage errors, and operands that look like
// options.
#include "support/expected_output.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

// Runs the four companion binaries as child processes and compares exit status, standard output
// and standard error with exact text. One table holds each program's path, name and usage text;
// the first two tests loop over it, so a new companion needs only a new row there. The last test
// instead builds its own setups for orbpos-table and orbpos-fit, to show that whatever follows the
// first operand is read as an operand.
struct Companion {
    std::string binary;
    std::string name;
    std::string usage; // the manual page's synopsis
};

// The usage strings are compared byte for byte, line breaks and indentation included, so a change
// to a program's synopsis has to be made here too.
const Companion companions[] = {
    {ORBPOS_TABLE_BINARY, "orbpos-table", "usage: orbpos-table [-E] file start end step\n"},
    {ORBPOS_IMPORT_BINARY, "orbpos-import",
     "usage: orbpos-import [-d dir] [-n name] [-f] [-e date [-K kernel]] [file ...]\n"},
    {ORBPOS_FIT_BINARY, "orbpos-fit",
     "usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table\n"
     "       orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] [-K kernel] -b body "
     "start end\n"
     "                  [step]\n"},
    {ORBPOS_SKY_BINARY, "orbpos-sky",
     "usage: orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-H [-R air]]\n"
     "                  file date [end step]\n"
     "       orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-H [-R air]]\n"
     "                  -b body date [end step]\n"
     "       orbpos-sky [-a] [-e kernel] [-s site] [-T UTC|TT] [-u dut1] [-x] [-I] [-k] [-H]\n"
     "                  -c catalogue [-r ra,dec,radius] [-m magnitude] [-A altitude [-R air]]\n"
     "                  [-l elongation] [-D] [-j threads] date\n"
     "       orbpos-sky -E [-e kernel] -s site [-A altitude] [-u dut1] [-z offset]\n"
     "                  file start end\n"
     "       orbpos-sky -E [-e kernel] -s site [-A altitude] [-u dut1] [-z offset]\n"
     "                  -b body start end\n"},
};

ProcessResult run(const std::string& binary, const std::vector<std::string>& args,
                  StdoutTarget target = StdoutTarget::pipe) {
    // Each run gets a fresh directory as its working directory. It is removed when this function
    // returns, by which time run_process has handed back its result.
    const TempDir dir;
    ProcessSetup setup;
    setup.cwd = dir.path();
    setup.args = args;
    setup.stdout_target = target;
    return run_process(binary, setup);
}

TEST(CommandFrame, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        bool version;
        const char* why;
    };
    // The third row would be a usage error for orbpos-table if its operands were counted before
    // the option was answered.
    const Case cases[] = {
        {{"-h"}, false, "the short form"},
        {{"--help"}, false, "the long form"},
        {{"--help", "more", "operands"}, false, "answered before the operands are read"},
        {{"--version"}, true, "the version of the project"},
    };
    for (const Companion& command : companions) {
        for (const Case& c : cases) {
            SCOPED_TRACE(command.name + ": " + c.why);
            const ProcessResult r = run(command.binary, c.args);
            EXPECT_EQ(0, r.status);
            EXPECT_EQ(c.version ? command.name + " " + ORBPOS_VERSION + "\n" : command.usage,
                      r.out);
            // Help that was asked for goes to standard output with status 0; the next test expects
            // the same text on standard error with status 1 when an option is wrong.
            EXPECT_EQ("", r.err);
        }
    }
}

TEST(CommandFrame, AnswersThatCannotBeWrittenAndUnknownOptions) {
    for (const Companion& command : companions) {
        SCOPED_TRACE(command.name);
        // Writes to /dev/full fail with ENOSPC, so a program that ignored the result of its output
        // would exit 0 here.
        const ProcessResult full = run(command.binary, {"--help"}, StdoutTarget::dev_full);
        EXPECT_EQ(1, full.status);
        EXPECT_EQ(command.name + ": write error: No space left on device\n", full.err);
        // --helpless and --version=2 begin like valid options and must not be accepted as them; -Z
        // appears in none of the synopses.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--helpless"}, std::vector<std::string>{"-Z"},
              std::vector<std::string>{"--version=2"}}) {
            SCOPED_TRACE(args[0]);
            const ProcessResult r = run(command.binary, args);
            EXPECT_EQ(1, r.status);
            EXPECT_EQ("", r.out);
            EXPECT_EQ(command.usage, r.err);
        }
    }
}

// The options end at the first operand: a negative date after the file is
// a date, and an option letter after it is an operand.
TEST(CommandFrame, OperandsAreNeverReordered) {
    TempDir dir;
    ProcessSetup setup;
    setup.cwd = dir.path();
    setup.has_astrpath = true;
    setup.astrpath = ORBPOS_ELEMENTS_DIR;
    // Dates outside the file's span bring a warning, not a failure: the status stays 0 and the
    // rows are still printed.
    setup.args = {"mars", "-100", "-99", "1"};
    const ProcessResult dates = run_process(ORBPOS_TABLE_BINARY, setup);
    EXPECT_EQ(0, dates.status);
    EXPECT_EQ("orbpos-table: MARS.KPL is valid for 2378496.5-2469807.5; JD -100 lies outside it\n",
              dates.err)
        << "the shipped file's span";
    // rfind with position 0 matches only at the very start, so this tests a prefix: the header and
    // the date of the first row, not the computed values.
    EXPECT_EQ(0U, dates.out.rfind("# JD\tL\tlambda\tbeta\tR\n-100\t", 0));
    // As the fourth operand, -h is taken for the step and rejected as a number; read as an option
    // it would print the usage and exit 0.
    setup.args = {"mars", "2451545", "2451546", "-h"};
    const ProcessResult step = run_process(ORBPOS_TABLE_BINARY, setup);
    EXPECT_EQ(1, step.status);
    EXPECT_EQ("orbpos-table: -h: the step is not a positive number of days\n", step.err);
    // Here 2 is the value of -k, which makes missing.txt the first operand and -h a second one.
    // The table form takes a single operand, so the usage error comes before any complaint about
    // the file.
    setup.args = {"-k", "2", "missing.txt", "-h"};
    const ProcessResult fit = run_process(ORBPOS_FIT_BINARY, setup);
    EXPECT_EQ(1, fit.status);
    EXPECT_EQ("usage: orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] table\n"
              "       orbpos-fit [-o file] [-k degree] [-e epoch] [-c comment] [-K kernel] -b body "
              "start end\n"
              "                  [step]\n",
              fit.err);
}

} // namespace
