// Where the header of a catalogue of orbit lines ends: MPCORB.DAT opens with
// some forty lines of prose closed by a line of dashes, CometEls.txt and the
// daily extracts with none.  One rule for every command that reads them.
#pragma once

#include <cstddef>

namespace orbpos {

// The most a header may hold, its line of dashes included: lines and bytes
// (each line with its line feed).  Dashes further in are no header's end,
// and the lines before them are read as orbit lines.  MPCORB.DAT's header
// has some forty lines in 3 KiB; these bounds keep fifty times that in
// memory that does not grow with the input.
inline constexpr long mpc_header_lines_max = 2048;
inline constexpr std::size_t mpc_header_bytes_max = std::size_t{256} * 1024;

// What is said of an input in which no line has an orbit line's layout.
inline constexpr char no_orbit_lines_reason[] = "no orbit lines";

// What a line is to the header rule.
enum class HeaderLine {
    undecided,  // it may be header: a refusal of it waits for the verdict
    header_end, // the dashes: the lines before were the header, but those
                // with an orbit line's layout, which are refused all the same
    no_header,  // an orbit line, or the bounds passed: there was no header,
                // the lines held are refused, and this one is read
    after       // the verdict is in: the line is read as any other
};

// The state of the rule over one input, from its first line.
struct MpcHeaderScan {
    long lines;
    std::size_t bytes;
    bool decided;
};

// Feeds the next line of the input, without its line feed.
//   text, length  the line; with problem, one that could not be held
//                 whole (too long, a NUL byte), which is refused whatever
//                 the verdict but counts towards the bounds
// A line of dashes before any orbit line ends the header; a line that
// reads as an orbit line of any shape (comets on open orbits too) starts
// the catalogue, as do the bounds once passed.  Blank lines and lines of
// any other kind are undecided.
HeaderLine next_header_line(MpcHeaderScan& scan, const char* text, std::size_t length,
                            bool problem);

} // namespace orbpos
