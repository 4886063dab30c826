// A break, SIGTERM or SIGHUP while orbpos-table or orbpos-sky waits to
// write: the output ends with a whole row and the status is 2, however
// many signals come while the last row waits for its reader.
#include "support/expected_output.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;

// Bytes in the pipe once its reader has left fifteen of its sixteen pages
// unread: the writer is then at the pipe's end, waiting or about to.
constexpr int pipe_nearly_full_bytes = 15 * 4096;

// A loaded machine may take its time; no wait is a test of speed.
constexpr auto patience = std::chrono::seconds(60);
constexpr auto between_signals = std::chrono::milliseconds(100);

struct BlockedRun {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 if a signal ended the run
    bool timed_out = false;
};

[[noreturn]] void exec_with_pipe(const std::string& program, const std::vector<std::string>& args,
                                 const TempDir& dir, int out_fd) {
    if (chdir(dir.path().c_str()) != 0) {
        _exit(127);
    }
    setenv("ASTRPATH", ORBPOS_ELEMENTS_DIR, 1);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits until the pipe holds `bytes` unread, or the child has ended.
bool wait_for_unread(int read_fd, pid_t child, int bytes) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        int unread = 0;
        if (ioctl(read_fd, FIONREAD, &unread) == 0 && unread >= bytes) {
            return true;
        }
        siginfo_t ended = {};
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == child) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Reads the pipe to its end.
bool read_all(int read_fd, std::string* out) {
    const auto until = std::chrono::steady_clock::now() + patience;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < until) {
        pollfd ready = {read_fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const ssize_t got = read(read_fd, buffer, sizeof buffer);
        if (got <= 0) {
            return got == 0;
        }
        out->append(buffer, static_cast<std::size_t>(got));
    }
    return false;
}

// Runs the program with its standard output on a pipe that nobody reads
// until it is full and every signal has been sent, so that the writing
// waits through all of them.
BlockedRun run_into_unread_pipe(const std::string& program, const std::vector<std::string>& args,
                                const TempDir& dir, const std::vector<int>& signals) {
    BlockedRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        exec_with_pipe(program, args, dir, fds[1]);
    }
    close(fds[1]);
    const bool full = wait_for_unread(fds[0], child, pipe_nearly_full_bytes);
    for (std::size_t i = 0; full && i < signals.size(); ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(between_signals);
        }
        kill(child, signals[i]);
    }
    run.timed_out = !full || !read_all(fds[0], &run.out);
    if (run.timed_out) {
        kill(child, SIGKILL);
    }
    close(fds[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.err = dir.read("err.txt");
    return run;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Every row has the header's columns, and the text ends with a row's end.
void expect_whole_rows(const std::string& out) {
    ASSERT_FALSE(out.empty());
    EXPECT_EQ('\n', out.back()) << "the last row is cut: ..." << out.substr(out.size() - 40);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_GE(lines.size(), 2U);
    const auto columns = std::count(lines[0].begin(), lines[0].end(), '\t');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(columns, std::count(lines[i].begin(), lines[i].end(), '\t'))
            << "row " << i << ": " << lines[i];
    }
}

std::string make_catalogue(const TempDir& dir) {
    orbpos_test::ProcessSetup setup;
    setup.args = {std::string(ORBPOS_SOURCE_DIR) + "/bench/make_catalogue.py", dir / "cat.dat",
                  "20000", "19"};
    setup.timeout_ms = 60000;
    return orbpos_test::run_process("/usr/bin/python3", setup).status == 0 ? dir / "cat.dat" : "";
}

TEST(SpanBreak, EachSignalWhileTheWriteWaitsEndsWithAWholeRow) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "the test runs the commands itself";
    }
    struct Case {
        const std::string* program;
        std::vector<std::string> args;
        std::vector<int> signals;
        const char* why;
    };
    const std::vector<std::string> table_args = {"mars", "0", "99999999", "1"};
    const std::vector<std::string> sky_args = {"mars", "2024-01-01", "2040-01-01", "0.001"};
    const std::vector<Case> cases = {
        {&orbpos_test::orbpos_table_binary,
         table_args,
         {SIGINT},
         "a break ends the waiting write at the next whole row"},
        {&orbpos_test::orbpos_table_binary,
         table_args,
         {SIGINT, SIGINT},
         "a second break while the last row waits does not cut it"},
        {&sky_binary, sky_args, {SIGINT, SIGINT}, "the same in orbpos-sky"},
        {&sky_binary, sky_args, {SIGTERM}, "SIGTERM is a break"},
        {&orbpos_test::orbpos_table_binary,
         table_args,
         {SIGHUP, SIGINT},
         "SIGHUP is a break, and a break after it cuts nothing"},
        {&sky_binary, sky_args, {SIGHUP}, "SIGHUP is a break in orbpos-sky"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TempDir dir;
        const BlockedRun r = run_into_unread_pipe(*c.program, c.args, dir, c.signals);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(2, r.status) << r.err;
        EXPECT_GT(r.out.size(), static_cast<std::size_t>(pipe_nearly_full_bytes));
        expect_whole_rows(r.out);
    }
}

// The catalogue mode's summary counts the rows that reached the output
// before the break, on one thread and on several (two-body, -k: the
// counting is the writer's, whichever the places).
TEST(SpanBreak, TheCatalogueSummaryCountsTheRowsWrittenBeforeTheBreak) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "the test runs the commands itself";
    }
    const TempDir dir;
    const std::string catalogue = make_catalogue(dir);
    ASSERT_FALSE(catalogue.empty());
    struct Case {
        const char* threads;
        std::vector<int> signals;
        const char* why;
    };
    const Case cases[] = {
        {"1", {SIGINT, SIGINT}, "two breaks, one thread"},
        {"4", {SIGTERM}, "SIGTERM, four threads"},
        {"1", {SIGHUP}, "SIGHUP, one thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const BlockedRun r = run_into_unread_pipe(
            sky_binary, {"-k", "-j", c.threads, "-c", "cat.dat", "2026-12-20"}, dir, c.signals);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(2, r.status) << r.err;
        expect_whole_rows(r.out);
        const std::size_t rows = lines_of(r.out).size() - 1;
        const std::string summary = " rows written, 0 lines refused before the break, two-body\n";
        const std::size_t at = r.err.find(summary);
        ASSERT_NE(std::string::npos, at) << r.err;
        const std::size_t number = r.err.rfind(", ", at) + 2;
        EXPECT_EQ(std::to_string(rows), r.err.substr(number, at - number)) << r.err;
        // Six lines of the file's header come before the first orbit line.
        EXPECT_NE(std::string::npos,
                  r.err.find("cat.dat: " + std::to_string(rows + 6) + " lines, " +
                             std::to_string(rows) + " orbits computed, "))
            << r.err;
    }
}

} // namespace
