// Runs the built program as a user would, and collects what it did.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace orbpos_test {

enum class StdoutTarget { pipe, dev_full, closed, broken_pipe };

struct ProcessSetup {
    std::vector<std::string> args; // after the program name
    std::string cwd;
    // ASTRPATH: unset when has_astrpath is false.
    bool has_astrpath = false;
    std::string astrpath;
    std::vector<std::string> extra_env; // NAME=value
    StdoutTarget stdout_target = StdoutTarget::pipe;
    // Send SIGINT this many milliseconds after the program has installed a
    // handler for it (so the break meets the program, not its start-up);
    // negative: never.
    int interrupt_after_ms = -1;
    int interrupt_signal = SIGINT; // or SIGTERM, SIGHUP
    int timeout_ms = 10000;
    bool ignore_sigpipe = false;
    // The program's address space, bytes; 0: no limit.
    long address_space_limit_bytes = 0;
    // Measure the program's own peak memory (peak_rss_kib), through a small
    // program that runs it; not with interrupt_after_ms.
    bool measure_peak_memory = false;
};

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 if killed by a signal
    int signal = 0;  // the signal that ended it, if any
    bool timed_out = false;
    long elapsed_ms = 0;
    long after_interrupt_ms = -1; // from the SIGINT to the end of the process
    long peak_rss_kib = 0;        // the program's peak memory, with measure_peak_memory; else 0
};

// Runs program with setup.args.  When the environment variable
// ORBPOS_TEST_WRAPPER is set (for example to "valgrind -q --error-exitcode=99"),
// the program runs under that command.
ProcessResult run_process(const std::string& program, const ProcessSetup& setup);

// Runs body in a child process set up as setup says (without the wrapper);
// its return value is the exit status.  For inputs that no exec can pass,
// such as an argument of more than 128 KiB.
ProcessResult run_in_child(const std::function<int()>& body, const ProcessSetup& setup);

// Whether the programs run under a wrapper such as valgrind, which neither
// traps floating-point faults nor keeps the timing of a bare run.
bool under_wrapper();

} // namespace orbpos_test
