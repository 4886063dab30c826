// The console break (SIGINT) of a command's run.
//
// Until a command has handed anything to standard output, a break ends the
// process at once with status 2, from the handler itself: a flag tested
// before a blocking open or read could be set just after the test and leave
// the run blocked.  Once output has begun, a break is only recorded, so that
// what was handed over is written out before the run ends with status 2.
#pragma once

namespace orbpos {

// Installs the break handler for SIGINT, without restarting interrupted
// calls, so a write blocked on a full pipe returns.
void install_break_handler();

// From here on a break is only recorded (break_requested).
void begin_output();

// Whether a break has been recorded since begin_output.
bool break_requested();

} // namespace orbpos
