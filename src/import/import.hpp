// The entry of orbpos-import: orbpos-import [-d DIR] [-n NAME] [-f] [FILE ...].
#pragma once

namespace orbpos {

// Runs the whole command: reads Minor Planet Center orbit lines from the
// FILEs or standard input and writes one element file per body into DIR.
// Returns the exit status: 0 if every orbit line was converted, 1 if any
// failed (the good ones are still written) or on a usage or write error.
int run_import(int argc, char* argv[]);

} // namespace orbpos
