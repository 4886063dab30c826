// The entry of orbpos-fit: orbpos-fit [-o FILE] [-k DEGREE] [-e EPOCH] [-c COMMENT] TABLE.
#pragma once

namespace orbpos {

// The degree that measures best over the shipped yearly spans.
inline constexpr int default_fit_degree = 3;

// Reads a tabulated ephemeris, fits an element file to it and writes the
// file in the -o FILE, replaced whole, or on standard output.  Returns 0;
// 1 with a message, nothing on standard output and FILE as it was; or 2
// after a break (SIGINT, SIGTERM, SIGHUP), FILE as it was and no temporary
// left.
int run_fit(int argc, char* argv[]);

} // namespace orbpos
