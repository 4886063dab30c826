// Hostile inputs and failing surroundings, on the built program: it must
// end every run with one of its statuses, promptly, in bounded memory, and
// never report success for a report it could not write.
#include "driver/driver.hpp"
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

// An ordinary orbit: L = 100 + 36000 T, perihelion 30, node 10, i = 5,
// e = 0.1, a = 2; at T = 1 (JD 2488070) the mean anomaly is 70 degrees.
std::vector<std::string> ordinary_orbit() {
    return {"2451545", "100", "36000", "0", "0",   "30", "0", "0", "0", "10", "0", "0", "0",
            "5",       "0",   "0",     "0", "0.1", "0",  "0", "0", "2", "0",  "0", "0"};
}
const std::string one_century_later = "2488070";

std::string file_of(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) {
        text += value + "\n";
    }
    return text;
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
    EXPECT_LT(r.after_interrupt_ms, 1000);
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
    const ProcessResult r = run_process(orbpos_binary, setup);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("huge" + too_few_tail, r.err);
    EXPECT_LT(r.peak_rss_kib, 16 * 1024) << "memory does not grow with the line";
    EXPECT_LT(r.elapsed_ms, 30000);
    std::printf("1 GiB without a line feed: %ld KiB peak, %ld ms\n", r.peak_rss_kib, r.elapsed_ms);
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
            EXPECT_EQ(fault_lines(c.kind), r.err);
        }
    }
}

} // namespace
