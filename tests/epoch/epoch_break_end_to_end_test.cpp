// A break, SIGTERM or SIGHUP while orbpos-epoch waits to write its
// catalogue: the status is 2 and the output ends with a whole orbit line,
// every line before it whole and in its place, on one thread and on
// several.
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/unread_pipe.hpp"

#include <gtest/gtest.h>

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

const std::string epoch_binary = ORBPOS_EPOCH_BINARY;
const std::string kernel_path = std::string(ORBPOS_SOURCE_DIR) + "/kernel/de431-1850-2150.bsp";

// A loaded machine may take its time; no wait is a test of speed.
constexpr int patience_seconds = 120;

BlockedRun run_into_unread_pipe(const std::vector<std::string>& args, const TempDir& dir,
                                const std::vector<int>& signals) {
    return orbpos_test::run_into_unread_pipe(epoch_binary, args, dir, signals,
                                             {{"ORBPOS_KERNEL", kernel_path}}, patience_seconds);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Columns 1-based, first..last, that orbpos-epoch rewrites.
struct Columns {
    std::size_t first, last;
};
constexpr Columns minor_planet_rewritten[] = {{21, 25}, {27, 103}};
constexpr Columns comet_rewritten[] = {{15, 29}, {31, 79}, {82, 89}};

// The line with its rewritten columns blanked: what a move keeps.
std::string kept_bytes(std::string line) {
    const bool comet = line.size() > 4 && (line[4] == 'P' || line[4] == 'C');
    const auto blank = [&line](const Columns& c) {
        if (line.size() >= c.last) {
            line.replace(c.first - 1, c.last - c.first + 1, c.last - c.first + 1, ' ');
        }
    };
    if (comet) {
        for (const Columns& c : comet_rewritten) {
            blank(c);
        }
    } else {
        for (const Columns& c : minor_planet_rewritten) {
            blank(c);
        }
    }
    return line;
}

// The output ends with a line feed, and each of its lines is the input's
// line of its place, whole: its length and its kept bytes the same, its
// epoch the new one.
void expect_whole_lines(const std::string& out, const std::vector<std::string>& in) {
    ASSERT_FALSE(out.empty());
    EXPECT_EQ('\n', out.back()) << "the last line is cut: ..." << out.substr(out.size() - 40);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_LT(lines.size(), in.size()) << "the break ended nothing";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(in[k].size(), lines[k].size()) << "line " << k + 1 << ": " << lines[k];
        ASSERT_EQ(kept_bytes(in[k]), kept_bytes(lines[k])) << "line " << k + 1;
        const bool comet = in[k][4] == 'P' || in[k][4] == 'C';
        ASSERT_EQ(comet ? "20250331" : "K253V", lines[k].substr(comet ? 81 : 20, comet ? 8 : 5))
            << "line " << k + 1 << ": " << lines[k];
    }
}

TEST(EpochBreak, EachSignalWhileTheWriteWaitsEndsWithAWholeLine) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "the test runs the command itself";
    }
    // Some 3 MB of lines: more than the gathering of the output before a
    // write (1 MiB) and many blocks, so that the break finds the threads
    // at work and the writer waiting.
    const std::vector<std::string> group = {
        orbpos_test::ceres_2024_line, orbpos_test::pallas_2024_line, orbpos_test::juno_2024_line,
        orbpos_test::vesta_2024_line, orbpos_test::halley_2026_line, orbpos_test::hale_bopp_line};
    std::vector<std::string> in;
    std::string catalogue;
    for (int k = 0; k < 3000; ++k) {
        for (const std::string& line : group) {
            in.push_back(line);
            catalogue += line + "\n";
        }
    }
    const TempDir dir;
    dir.write("cat.txt", catalogue);
    struct Case {
        const char* threads;
        std::vector<int> signals;
        const char* why;
    };
    const Case cases[] = {
        {"1", {SIGINT}, "a break, one thread"},
        {"4", {SIGINT}, "a break, four threads"},
        {"1", {SIGTERM}, "SIGTERM is a break, one thread"},
        {"4", {SIGTERM}, "SIGTERM is a break, four threads"},
        {"1", {SIGHUP}, "SIGHUP is a break, one thread"},
        {"4", {SIGHUP}, "SIGHUP is a break, four threads"},
        {"4", {SIGINT, SIGINT}, "a second break while the last line waits cuts nothing"},
        {"1", {SIGHUP, SIGTERM}, "a SIGTERM after SIGHUP cuts nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const BlockedRun r =
            run_into_unread_pipe({"-j", c.threads, "cat.txt", "2025-03-31"}, dir, c.signals);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(2, r.status) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_GT(r.out.size(), static_cast<std::size_t>(pipe_nearly_full_bytes));
        expect_whole_lines(r.out, in);
    }
}

} // namespace
