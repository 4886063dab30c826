// The console break (SIGINT) of an orbpos run.
#pragma once

namespace orbpos {

// Installs the break handler for SIGINT.  Until begin_report_output is
// called, a break ends the process at once with status 2, from the handler
// itself: nothing has been handed to standard output yet, and a flag tested
// before a blocking open or read could be set just after the test and leave
// the run blocked.
void install_break_handler();

// From here on a break is only recorded (break_requested), so that what was
// handed to standard output is written out before the run ends with status 2.
void begin_report_output();

} // namespace orbpos
