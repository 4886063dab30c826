// The entry of orbpos-sky:
//   orbpos-sky [-a] [-s LON,LAT[,HEIGHT]] [-T UTC|TT] [-u DUT1] [-x] FILE DATE [END STEP]
#pragma once

namespace orbpos {

// Runs the whole command: reads the arguments, finds and reads the element
// file as orbpos does, and writes one row per date on standard output.
// Returns the exit status: 0, 1 (usage, bad argument, not found, too few
// values, write error), 2 (a console break, SIGTERM or SIGHUP) or 3
// (floating-point fault).
int run_sky(int argc, char* argv[]);

} // namespace orbpos
