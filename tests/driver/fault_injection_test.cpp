// Hostile inputs and failing surroundings, on the built program: it must
// end every run with one of its statuses, promptly, in bounded memory, and
// never report success for a report it could not write.
#include "driver/driver.hpp"
#include "support/element_file_text.hpp"
#include "support/expected_output.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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

using orbpos_test::ordinary_orbit;

// At T = 1 of the ordinary orbit.
const std::string one_century_later = "2488070";

std::string file_of(const std::vector<std::string>& values) {
    return orbpos_test::element_file_text(values);
}

class FaultInjection : public ::testing::Test {
  protected:
    ProcessResult run(const std::vector<std::string>& args,
                      StdoutTarget target = StdoutTarget::pipe) {
        ProcessSetup setup;
        setup.args = args;
        setup.cwd = dir_.path();
        setup.stdout_target = target;
        return run_process(orbpos_binary, setup);
    }
    TempDir dir_;
};

TEST_F(FaultInjection, BreakWhileAFifoWriterStalls) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    const std::string fifo = dir_ / "STALL.KPL";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const pid_t writer = fork();
    if (writer == 0) {
        // Opened for reading and writing, the FIFO always has a reader, so
        // the ten lines wait in it however often the program opens it.
        const int fd = open(fifo.c_str(), O_RDWR);
        const std::string ten_lines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
        if (fd < 0 || write(fd, ten_lines.data(), ten_lines.size()) < 0) {
            _exit(1);
        }
        sleep(30);
        _exit(0);
    }
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"stall", "2451545"};
    setup.interrupt_after_ms = 400;
    setup.timeout_ms = 5000;
    const ProcessResult r = run_process(orbpos_binary, setup);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_GE(r.after_interrupt_ms, 0) << "the break was sent";
}

// A writer that writes the file once and closes it, as
// `cat MARS.KPL > FIFO.KPL` does.  The file is opened once, so that one open
// pairs with the writer and reads what it writes.  A reader that closed its
// first open and opened again could find the writer gone and the bytes
// dropped with the pipe, and wait in the second open for ever; that is a
// race, so the run is repeated.
TEST_F(FaultInjection, OneShotWriterFifo) {
    const std::string fifo = dir_ / "FIFO.KPL";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string text = file_of(ordinary_orbit());
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(::testing::Message() << "run " << i);
        const pid_t writer = fork();
        if (writer == 0) {
            (void)signal(SIGPIPE, SIG_IGN);
            const int fd = open(fifo.c_str(), O_WRONLY);
            const bool written =
                fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            _exit(written ? 0 : 1);
        }
        ProcessSetup setup;
        setup.cwd = dir_.path();
        setup.args = {"fifo", "2451545"};
        setup.timeout_ms = 10000;
        const ProcessResult r = run_process(orbpos_binary, setup);
        if (r.timed_out || r.status != 0) {
            kill(writer, SIGKILL); // it may still wait for a reader
        }
        int writer_status = -1;
        waitpid(writer, &writer_status, 0);
        ASSERT_FALSE(r.timed_out) << "the run waited " << r.elapsed_ms << " ms";
        EXPECT_EQ(0, r.status) << "signal " << r.signal << ", " << r.elapsed_ms << " ms";
        EXPECT_EQ("", r.err);
        // At the epoch: L = 100, and the position of this orbit.
        EXPECT_EQ(0, r.out.rfind("\x82\x6B = 100.000000\xDF  ", 0)) << r.out;
        EXPECT_TRUE(WIFEXITED(writer_status) && WEXITSTATUS(writer_status) == 0);
    }
}

// A break at a random moment while the run waits for its element file, at
// the open (no writer yet) or at the read (a writer that sends nothing):
// every run ends with status 2 and nothing on standard output, within 1 s.
TEST_F(FaultInjection, RandomBreaksWhileWaitingForTheFile) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    const std::string fifo = dir_ / "WAIT.KPL";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::mt19937 random(9);
    constexpr int runs = 200;
    for (int i = 0; i < runs; ++i) {
        const bool at_read = i % 2 == 1;
        // A silent writer that holds the FIFO open makes the program's open
        // return, so it then waits in read.
        const int writer_fd = at_read ? open(fifo.c_str(), O_RDWR) : -1;
        ProcessSetup setup;
        setup.cwd = dir_.path();
        setup.args = {"wait", "2451545"};
        setup.interrupt_after_ms = static_cast<int>(random() % 40);
        setup.timeout_ms = 5000;
        const ProcessResult r = run_process(orbpos_binary, setup);
        if (writer_fd >= 0) {
            close(writer_fd);
        }
        SCOPED_TRACE(::testing::Message() << "run " << i << (at_read ? " at read" : " at open")
                                          << ", break after " << setup.interrupt_after_ms << " ms");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ("", r.err);
        EXPECT_GE(r.after_interrupt_ms, 0) << "the break was sent";
    }
}

TEST_F(FaultInjection, ReportsThatCannotBeWritten) {
    dir_.write("ORBIT.KPL", file_of(ordinary_orbit()));
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"orbit", "2451545"};
    setup.stdout_target = StdoutTarget::broken_pipe;
    ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_EQ(SIGPIPE, r.signal) << "a closed pipe ends the run as it does any Unix tool";
    EXPECT_NE(0, r.status);
    setup.ignore_sigpipe = true;
    r = run_process(orbpos_binary, setup);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos: write error: Broken pipe\n", r.err);
}

TEST_F(FaultInjection, ElementFilesThatAreNotFiles) {
    dir_.make_dir("DIRECTORY.KPL");
    ASSERT_EQ(0, symlink("nowhere.KPL", (dir_ / "DANGLING.KPL").c_str()));
    ASSERT_EQ(0, symlink("LOOP.KPL", (dir_ / "LOOP.KPL").c_str()));
    dir_.write("EMPTY.KPL", "");
    for (const char* name : {"directory", "dangling", "loop"}) {
        const ProcessResult r = run({name, "2451545"});
        EXPECT_EQ(1, r.status) << name;
        EXPECT_EQ(name + not_found_tail, r.err);
    }
    const ProcessResult empty = run({"empty", "2451545"});
    EXPECT_EQ(1, empty.status);
    EXPECT_EQ("empty" + too_few_tail, empty.err);
}

TEST_F(FaultInjection, TwentyFiveEmptyLinesAreAllZeros) {
    // Every element 0: M, E, nu, u and psi are 0, so L, lambda, beta and R
    // are 0 (R = (1 - 0) * 0 / (0 + 1)).
    dir_.write("ZEROS.KPL", std::string(25, '\n'));
    const ProcessResult r = run({"zeros", "2451545"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\x82\x6B =   0.000000\xDF  \x83\xC9 =   0.000000\xDF  \x83\xC0 =  0.000000\xDF  "
              "\x82\x71 =   0.0000000\n",
              r.out);
}

TEST_F(FaultInjection, GigabyteWithoutALineFeed) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a gigabyte under a wrapper takes minutes";
    }
    const std::string path = dir_ / "HUGE.KPL";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, 1L << 30)); // sparse: a gigabyte of NUL bytes
    close(fd);
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"huge", "2451545"};
    setup.timeout_ms = 60000;
    setup.measure_peak_memory = true;
    const ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("huge" + too_few_tail, r.err);
    EXPECT_GT(r.peak_rss_kib, 0) << "the peak was measured";
    EXPECT_LT(r.peak_rss_kib, 16 * 1024) << "memory does not grow with the line";
}

// A text without end, a link to /dev/zero, is read up to its first
// gibibyte and holds too few values: the run ends, as for a file that size.
TEST_F(FaultInjection, EndlessTextEnds) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a gigabyte under a wrapper takes minutes";
    }
    ASSERT_EQ(0, symlink("/dev/zero", (dir_ / "ENDLESS.KPL").c_str()));
    ProcessSetup setup;
    setup.cwd = dir_.path();
    setup.args = {"endless", "2451545"};
    setup.timeout_ms = 60000;
    const ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("endless" + too_few_tail, r.err);
    EXPECT_EQ("", r.out);
}

TEST_F(FaultInjection, RandomBytes) {
    std::mt19937 random(20261220);
    for (int i = 0; i < 50; ++i) {
        std::string bytes(1 + random() % 3000, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random() % 256);
        }
        dir_.write("NOISE.KPL", bytes);
        const ProcessResult r = run({"noise", "2451545E"});
        EXPECT_EQ(0, r.signal);
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3) << r.status;
        EXPECT_TRUE(r.status == 0 || r.out.empty());
    }
}

TEST_F(FaultInjection, NamesAtThePathLimit) {
    // The name with its extension fills PATH_MAX with its terminator, and then
    // one byte more: both are not found, neither overflows anything.
    for (const std::size_t length : {std::size_t{PATH_MAX} - 5, std::size_t{PATH_MAX} - 4}) {
        const std::string argument(length, 'n');
        const ProcessResult r = run({argument, "2451545"});
        EXPECT_EQ(1, r.status) << length;
        EXPECT_TRUE(argument + not_found_tail == r.err);
    }
}

// No exec passes a string of more than 128 KiB, so the whole run is called
// in a child process for these.
ProcessResult run_with(const std::string& argument, const std::string& astrpath,
                       const std::string& cwd) {
    ProcessSetup setup;
    setup.cwd = cwd;
    setup.has_astrpath = true;
    setup.astrpath = astrpath;
    return orbpos_test::run_in_child(
        [&] {
            std::string arg1 = argument;
            std::string date = "2451545";
            char program[] = "orbpos";
            char* argv[] = {program, arg1.data(), date.data(), nullptr};
            return orbpos::run_orbpos(3, argv);
        },
        setup);
}

TEST_F(FaultInjection, MegabyteArgumentAndAstrpath) {
    const std::string megabyte(1 << 20, 'm');
    ProcessResult r = run_with(megabyte, "", dir_.path());
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(megabyte + not_found_tail == r.err) << r.err.size() << " bytes";
    dir_.write("ORBIT.KPL", file_of(ordinary_orbit()));
    TempDir elsewhere;
    r = run_with("orbit", dir_.path() + std::string(1 << 20, '/'), elsewhere.path());
    EXPECT_EQ(1, r.status) << "a 1 MiB ASTRPATH is too long a path";
    EXPECT_EQ("orbit" + not_found_tail, r.err);
    r = run_with("orbit", dir_.path(), elsewhere.path());
    EXPECT_EQ(0, r.status) << "and the same directory named briefly is found";
}

// Every value position with +INF, -INF and +NAN, one century after the
// epoch.  A NaN faults at its first use, which every value has.  An
// infinity faults as Domain wherever it reaches an invalid operation: the
// epoch makes T infinite and 0 * T invalid in the first element; L and the
// perihelion make the mean anomaly's remainder invalid; the node makes the
// argument of latitude's; the inclination makes cos(inf) invalid; the
// eccentricity makes inf / inf in the first Kepler correction.  An
// infinite semi-major axis only makes R infinite, which is no fault.
TEST_F(FaultInjection, InfinitiesAndNansInEveryPosition) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "floating-point traps under a wrapper";
    }
    const std::string domain = fault_lines("Domain");
    for (int position = 0; position < 25; ++position) {
        for (const std::string value : {"+INF", "-INF", "+NAN"}) {
            SCOPED_TRACE(::testing::Message() << value << " on value line " << position + 1);
            std::vector<std::string> values = ordinary_orbit();
            values[static_cast<std::size_t>(position)] = value;
            dir_.write("ODD.KPL", file_of(values));
            const ProcessResult r = run({"odd", one_century_later + "E"});
            const bool semi_major_axis = position >= 21;
            if (semi_major_axis && value != "+NAN") {
                EXPECT_EQ(0, r.status);
                const std::string radius = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
                EXPECT_EQ(value == "+INF" ? "                    INF\n"
                                          : "                   -INF\n",
                          radius);
            } else {
                EXPECT_EQ(3, r.status);
                EXPECT_EQ("", r.out);
                EXPECT_EQ(domain, r.err);
            }
        }
    }
}

TEST_F(FaultInjection, FirstFaultOfEachKindOfValue) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "floating-point traps under a wrapper";
    }
    struct Case {
        int position;
        const char* value;
        const char* date;
        const char* kind;
        const char* why;
    };
    const Case cases[] = {
        {17, "1", "2451545", "Domain", "e = 1: 0/0 in R"},
        {17, "1.5", "2451545", "Domain", "e > 1: the square root of a negative number"},
        {13, "1e300", "2451545", nullptr, "a huge inclination is only a large angle"},
        {21, "1e308", "2451545", nullptr, "a = 1e308 with e = 0.1 near perihelion fits"},
        {0, "-1e308", "1e308", "Overflow", "a far epoch: 36000 T overflows the mean longitude"},
        {3, "1", "1e308", "Overflow", "a far date overflows the T^2 term before any remainder"},
        {0, "2451545", "+NAN", "Domain", "an undefined date"},
        {0, "2451545", "-INF", "Domain", "an infinite date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> values = ordinary_orbit();
        values[static_cast<std::size_t>(c.position)] = c.value;
        dir_.write("ODD.KPL", file_of(values));
        const ProcessResult r = run({"odd", c.date});
        if (c.kind == nullptr) {
            EXPECT_EQ(0, r.status);
            EXPECT_EQ("", r.err);
        } else {
            EXPECT_EQ(3, r.status);
            EXPECT_EQ("", r.out);
            EXPECT_EQ(fault_lines(c.kind), r.err);
        }
    }
}

// Two fault sources in one run: the first in the formula order is the one
// reported.  The calendar date is computed first: 365.25 Y, Y/400, Y/100 and
// 30.59 (M - 2) are each rounded to a double (where an overflow shows) after
// M is compared with 3, and only then is the day added.  Then, in the
// position, T uses the date and the epoch before any element, the six
// elements are evaluated in the file's order, and Kepler's equation is
// solved after all of them.  Every pair below would be reported as the other
// kind if one operand were loaded ahead of its turn.
TEST_F(FaultInjection, FirstOfTwoFaultsInFormulaOrder) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "floating-point traps under a wrapper";
    }
    using Values = std::vector<std::pair<int, const char*>>; // value line index, text
    struct Case {
        std::vector<std::string> date;
        Values values; // none: no element file, the date alone faults
        const char* kind;
        const char* why;
    };
    const std::vector<std::string> far_dates[] = {{"1e308"}, {"1e300", "3"}, {"1e300", "3", "1"}};
    const std::vector<std::string> century_dates[] = {
        {"2488070"}, {"2100", "1"}, {"2100", "1", "1.5"}};
    const Values l_overflows_node_undefined = {{4, "1"}, {9, "+NAN"}};
    const Values epoch_undefined_l_overflows = {{0, "+NAN"}, {4, "1"}};
    const Values a_overflows_at_t1_e_is_1 = {{21, "1e308"}, {22, "1e308"}, {17, "1"}};
    std::vector<Case> cases = {
        {{"1e306", "2000", "+NAN"}, {}, "Overflow", "365.25 Y overflows before the day is added"},
        {{"3000", "1e308", "+NAN"}, {}, "Overflow", "30.59 (M - 2) overflows before the day"},
        {{"+NAN", "1e308", "1"}, {}, "Domain", "the year's product comes before the month's"},
        {{"1e306", "+NAN"}, {}, "Domain", "M is compared with 3 before any product"},
        {{"-INF", "1e308"}, {}, "Overflow", "the month's product before the floors' -inf + inf"},
        {{"-INF", "5"}, {}, "Domain", "the floors' -inf + inf when nothing comes before it"},
        {{"1e306", "1", "1"}, {{0, "+NAN"}}, "Overflow", "the date before the element file"},
    };
    for (const auto& date : far_dates) {
        cases.push_back(
            {date, l_overflows_node_undefined, "Overflow", "L is evaluated before the node"});
        cases.push_back({date, epoch_undefined_l_overflows, "Domain",
                         "T, from the epoch, comes before every element"});
    }
    for (const auto& date : century_dates) {
        cases.push_back({date, a_overflows_at_t1_e_is_1, "Overflow",
                         "a overflows at T = 1 before Kepler's equation meets e = 1"});
    }
    cases.push_back({{"2451545"},
                     a_overflows_at_t1_e_is_1,
                     "Domain",
                     "at T = 0 a fits, and e = 1 then gives 0/0"});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.why << ", date " << c.date[0] << " (" << c.date.size() << " arguments)");
        std::vector<std::string> args = {c.values.empty() ? "nosuch" : "odd"};
        args.insert(args.end(), c.date.begin(), c.date.end());
        std::vector<std::string> values = ordinary_orbit();
        for (const auto& [index, text] : c.values) {
            values[static_cast<std::size_t>(index)] = text;
        }
        dir_.write("ODD.KPL", file_of(values));
        const ProcessResult r = run(args);
        EXPECT_EQ(3, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(fault_lines(c.kind), r.err);
    }
}

} // namespace
