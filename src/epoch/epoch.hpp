// The entry of orbpos-epoch: orbpos-epoch [-j N] [-K kernel] catalogue date.
#pragma once

namespace orbpos {

// Runs the whole command: writes the catalogue's lines on standard output
// with each orbit moved to the date's epoch.  Returns the exit status: 0 if
// every line was written, 1 on a usage error, a kernel or input that cannot
// be used, a refused line or a write error, 2 on a break.
int run_epoch(int argc, char* argv[]);

} // namespace orbpos
