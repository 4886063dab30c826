// Runs the built program as a user would, and collects what it did.
#pragma once

#include <string>
#include <vector>

namespace orbpos_test {

enum class StdoutTarget { pipe, dev_full, closed };

struct ProcessSpec {
    std::vector<std::string> args; // after the program name
    std::string cwd;
    // ASTRPATH: unset when has_astrpath is false.
    bool has_astrpath = false;
    std::string astrpath;
    std::vector<std::string> extra_env; // NAME=value
    StdoutTarget stdout_target = StdoutTarget::pipe;
    // Send SIGINT this many milliseconds after the start; negative: never.
    int interrupt_after_ms = -1;
    int timeout_ms = 10000;
};

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 if killed by a signal
    int signal = 0;  // the signal that ended it, if any
    bool timed_out = false;
    long elapsed_ms = 0;
};

ProcessResult run_process(const std::string& program, const ProcessSpec& spec);

} // namespace orbpos_test
