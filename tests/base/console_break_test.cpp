// A break or stop while a temporary file is registered removes the file and
// ends the process with status 2; without one, the break policy stands.
#include "base/console_break.hpp"

#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_in_child;
using orbpos_test::TempDir;

// Runs each signal scenario in a child process, since a handled signal may end the process, and
// judges it from the parent by the exit status and by what remains in a fresh directory. A child
// installs the handler, chooses whether output has begun, registers a temporary and raises the
// signal on itself; if it survives, it returns status_went_on. The path-length test raises nothing
// and so runs in the test process itself.
bool exists(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0;
}

// The entries of a directory but . and ..
int entries_in(const std::string& directory) {
    int count = 0;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            count += name != "." && name != ".." ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// The child's status when the signal did not end it.
constexpr int status_went_on = 7;

TEST(ConsoleBreak, TemporaryRemovedOnEachStop) {
    struct Case {
        int signal;
        bool output_begun;
        bool made; // through make_break_temporary, else set_break_temporary
        const char* why;
    };
    const Case cases[] = {
        {SIGINT, false, true, "a break before any output"},
        {SIGINT, true, true, "a break after output began still ends the run at once"},
        {SIGTERM, false, true, "a stop"},
        {SIGHUP, true, true, "a hang-up"},
        {SIGTERM, true, false, "a temporary registered by its path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TempDir dir;
        const std::string pattern = dir / ".NAME.KPL.XXXXXX";
        const ProcessResult r = run_in_child(
            [&] {
                orbpos::install_break_handler_for_files();
                if (c.output_begun) {
                    orbpos::begin_output();
                }
                char path[256];
                (void)std::snprintf(path, sizeof path, "%s", pattern.c_str());
                int fd = -1;
                if (c.made) {
                    fd = orbpos::make_break_temporary(path);
                } else {
                    // Cutting the six X's leaves the fixed name .NAME.KPL. with its last dot. The
                    // path is registered before the file is made, so a stop cannot find the file
                    // there but unregistered.
                    path[pattern.size() - 6] = '\0';
                    (void)orbpos::set_break_temporary(path);
                    fd = open(path, O_CREAT | O_EXCL | O_WRONLY, 0600);
                }
                // A failed setup gives 1, which matches neither the expected 2 nor the 7 of a
                // child that went on.
                if (fd < 0) {
                    return 1;
                }
                (void)raise(c.signal);
                // raise returns only after the handler has, so getting here means that the signal
                // did not end the child.
                return status_went_on;
            },
            ProcessSetup{});
        EXPECT_EQ(2, r.status);
        EXPECT_EQ(0, r.signal);
        // Only the last case uses this fixed name; the count of entries below also covers the
        // names made from the pattern.
        const std::string fixed = pattern.substr(0, pattern.size() - 6);
        EXPECT_FALSE(exists(fixed));
        EXPECT_EQ(0, entries_in(dir.path()));
    }
}

TEST(ConsoleBreak, ClearedTemporaryStaysAndBreaksAfterOutputAreRecorded) {
    const TempDir dir;
    const std::string path = dir / "NAME.KPL";
    const ProcessResult r = run_in_child(
        [&] {
            orbpos::install_break_handler_for_files();
            orbpos::begin_output();
            if (!orbpos::set_break_temporary(path.c_str())) {
                return 1;
            }
            // The file is made while its path is registered, so it is the clearing on the next
            // line that must keep the break from removing it.
            const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            orbpos::clear_break_temporary();
            (void)raise(SIGINT);
            return fd >= 0 && orbpos::break_requested() ? status_went_on : 1;
        },
        ProcessSetup{});
    EXPECT_EQ(status_went_on, r.status);
    EXPECT_TRUE(exists(path));
}

TEST(ConsoleBreak, PathTooLongIsNotRegistered) {
    // Twice Linux's PATH_MAX of 4096.
    const std::string long_path(8192, 'a');
    EXPECT_FALSE(orbpos::set_break_temporary(long_path.c_str()));
    std::string pattern = long_path + "XXXXXX";
    EXPECT_EQ(-1, orbpos::make_break_temporary(pattern.data()));
    EXPECT_EQ(ENAMETOOLONG, errno);
}

} // namespace
