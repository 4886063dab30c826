// The entry of orbpos-fit: orbpos-fit [-k DEGREE] [-e EPOCH] [-c COMMENT] TABLE.
#pragma once

namespace orbpos {

// The degree that measures best over the shipped yearly spans.
inline constexpr int default_fit_degree = 3;

// Reads a tabulated ephemeris, fits an element file to it and writes the
// file on standard output.  Returns 0, or 1 with a message and nothing on
// standard output.
int run_fit(int argc, char* argv[]);

} // namespace orbpos
