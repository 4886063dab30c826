// The program's entry: orbpos file date.
#pragma once

#include "base/exit_status.hpp"

namespace orbpos {

// Runs the whole command on its argument list: installs the break handler,
// forms the Julian Day, finds and reads the element file, computes the
// position and writes the report or the one message of the run's outcome.
// Returns the exit status.
int run_orbpos(int argc, char* argv[]);

} // namespace orbpos
