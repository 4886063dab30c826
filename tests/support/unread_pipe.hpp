// A command run with its standard output on a pipe that nobody reads until
// it is nearly full and every signal has been sent, so that the writing
// waits through all of them; then the pipe is read to its end.
#pragma once

#include "support/temp_dir.hpp"

#include <string>
#include <utility>
#include <vector>

namespace orbpos_test {

// Bytes in the pipe once its reader has left fifteen of its sixteen pages
// unread: the writer is then at the pipe's end, waiting or about to.
inline constexpr int pipe_nearly_full_bytes = 15 * 4096;

struct BlockedRun {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 if a signal ended the run
    bool timed_out = false;
};

// Runs program with args in dir (standard input /dev/null, standard error
// to dir/err.txt, the environment's variables env set), sends the signals
// 100 ms apart once the pipe is nearly full, and reads the rest.  No wait is
// a test of speed: each has patience_seconds.
BlockedRun run_into_unread_pipe(const std::string& program, const std::vector<std::string>& args,
                                const TempDir& dir, const std::vector<int>& signals,
                                const std::vector<std::pair<std::string, std::string>>& env,
                                int patience_seconds);

} // namespace orbpos_test
