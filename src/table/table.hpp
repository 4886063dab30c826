// The entry of orbpos-table: orbpos-table [-E] FILE START END STEP.
#pragma once

namespace orbpos {

// Runs the whole command: reads the arguments, finds and reads the element
// file as orbpos does, and writes one row per date on standard output.
// Returns the exit status: 0, 1 (usage, not found, too few values, write
// error), 2 (a console break, SIGTERM or SIGHUP) or 3 (floating-point fault).
int run_table(int argc, char* argv[]);

} // namespace orbpos
