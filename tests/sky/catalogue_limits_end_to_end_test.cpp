// orbpos-sky's catalogue mode at the limits of its run: its messages in the
// catalogue's order, and a run that the system gives fewer threads or less
// memory than it asks for.
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::TempDir;

const std::string sky_binary = ORBPOS_SKY_BINARY;

// Two-body (-k): these cases are about the run's messages, threads and
// memory, which the perturbed places share, and one expects the two-body
// word on elements used far from their epoch.
ProcessResult sky(const std::vector<std::string>& args, const TempDir& dir,
                  long address_space_limit_bytes = 0) {
    ProcessSetup setup;
    setup.args = args;
    setup.args.insert(setup.args.begin(), "-k");
    setup.cwd = dir.path();
    setup.timeout_ms = 60000;
    setup.address_space_limit_bytes = address_space_limit_bytes;
    return run_process(sky_binary, setup);
}

bool make_catalogue(const TempDir& dir, const std::string& name, int lines) {
    ProcessSetup setup;
    setup.args = {std::string(ORBPOS_SOURCE_DIR) + "/bench/make_catalogue.py", dir / name,
                  std::to_string(lines), "29"};
    setup.timeout_ms = 60000;
    return run_process("/usr/bin/python3", setup).status == 0;
}

// A block's word on stale elements comes at its line, before the refusals
// of the lines after it.
TEST(SkyCatalogueLimits, MessagesComeInTheLinesOrder) {
    const TempDir dir;
    dir.write("lines.txt",
              std::string("no orbit here\n") + orbpos_test::ceres_line + "\n" + "nor here\n");
    const ProcessResult r = sky({"-j", "1", "-c", "lines.txt", "2026-12-20"}, dir);
    EXPECT_EQ(1, r.status);
    const std::string refused = "not an orbit line of either Minor Planet Center format\n";
    const std::size_t first = r.err.find("orbpos-sky: lines.txt:1: " + refused);
    const std::size_t stale = r.err.find("orbpos-sky: lines.txt:2: (1) Ceres is good for ");
    const std::size_t third = r.err.find("orbpos-sky: lines.txt:3: " + refused);
    ASSERT_NE(std::string::npos, first) << r.err;
    ASSERT_NE(std::string::npos, stale) << r.err;
    ASSERT_NE(std::string::npos, third) << r.err;
    EXPECT_LT(first, stale) << r.err;
    EXPECT_LT(stale, third) << r.err;
}

// Two hundred threads' stacks do not fit in 400 MB: the run goes on with
// the threads it can have and writes the bytes one thread writes.
TEST(SkyCatalogueLimits, FewerThreadsThanAskedGiveTheSameBytes) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a wrapper needs the address space for itself";
    }
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
    const TempDir dir;
    ASSERT_TRUE(make_catalogue(dir, "cat.dat", 20000));
    const ProcessResult one = sky({"-j", "1", "-c", "cat.dat", "2026-12-20"}, dir);
    ASSERT_EQ(0, one.status) << one.err;
    const ProcessResult many = sky({"-j", "200", "-c", "cat.dat", "2026-12-20"}, dir, 400L << 20);
    EXPECT_EQ(0, many.status) << many.err;
    EXPECT_EQ(0, many.signal);
    EXPECT_EQ(one.err, many.err);
    EXPECT_TRUE(one.out == many.out) << "the rows differ";
}

// Memory too small for the catalogue's blocks: a message and status 1, on
// one thread and on two, never an abort.
TEST(SkyCatalogueLimits, OutOfMemoryIsAMessage) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "a wrapper needs the address space for itself";
    }
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer reserves terabytes of address space";
#endif
    const TempDir dir;
    ASSERT_TRUE(make_catalogue(dir, "cat.dat", 2000));
    // The least address space in which the program starts at all, to 16 KiB:
    // below it the loader itself fails, before any code of the program runs.
    long low = 1L << 20;
    long high = 64L << 20;
    ASSERT_EQ(0, sky({"--version"}, dir, high).status);
    while (high - low > (16L << 10)) {
        const long middle = low + (high - low) / 2;
        (sky({"--version"}, dir, middle).status == 0 ? high : low) = middle;
    }
    const long starts = high;
    struct Case {
        const char* threads;
        long limit_bytes;
        const char* why;
    };
    const Case cases[] = {
        {"1", starts + (400L << 10), "the program starts, its blocks do not fit"},
        {"2", 30L << 20, "threads start, their blocks' rows do not fit"},
        {"1", starts + (64L << 10), "not even the reader's block (256 KiB) fits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r =
            sky({"-j", c.threads, "-c", "cat.dat", "2026-12-20"}, dir, c.limit_bytes);
        EXPECT_EQ(0, r.signal) << r.err;
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_EQ(0U, r.err.find("orbpos-sky: out of memory\n")) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("terminate")) << r.err;
    }
}

} // namespace
