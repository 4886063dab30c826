// A break, SIGTERM or SIGHUP while orbpos-table or orbpos-sky waits to
// write: the output ends with a whole row and the status is 2, however
// many signals come while the last row waits for its reader.
#include "support/expected_output.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/unread_pipe.hpp"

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

using orbpos_test::BlockedRun;
using orbpos_test::pipe_nearly_full_bytes;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;

// A loaded machine may take its time; no wait is a test of speed.
constexpr int patience_seconds = 60;

BlockedRun run_into_unread_pipe(const std::string& program, const std::vector<std::string>& args,
                                const TempDir& dir, const std::vector<int>& signals) {
    return orbpos_test::run_into_unread_pipe(program, args, dir, signals,
                                             {{"ASTRPATH", ORBPOS_ELEMENTS_DIR}}, patience_seconds);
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
