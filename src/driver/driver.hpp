// The program's entry: orbpos file date.
#pragma once

namespace orbpos {

// Exit statuses.
inline constexpr int status_success = 0;
inline constexpr int status_failure = 1;
inline constexpr int status_break = 2;
inline constexpr int status_fault = 3;

// Runs the whole command on its argument list: installs the break handler,
// forms the Julian Day, finds and reads the element file, computes the
// position and writes the report or the one message of the run's outcome.
// Returns the exit status.
int run_orbpos(int argc, char* argv[]);

} // namespace orbpos
