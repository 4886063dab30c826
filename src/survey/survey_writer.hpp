// The survey's writer: each block's rows in one write, then its messages
// in its lines' order, numbered from the lines of the blocks before, and
// the run's summary.
#pragma once

#include "astrometry/sky_row.hpp"
#include "base/named_input.hpp"
#include "base/row_output.hpp"
#include "survey/block_rows.hpp"

namespace orbpos {

// The whole run's counts, for the summary line.
struct Totals {
    long lines;
    long orbit_lines;
    long bodies;
    long rows;
    long refused;
    long stale;
};

// The writer: a block's rows in one write, then its messages in its
// lines' order, numbered from the lines of the blocks before.
struct Writer {
    const char* label;
    Totals totals;
    int error;
    bool out_of_memory; // the run ended for want of memory
    bool perturbed;     // the summary's last word: "perturbed", else "two-body"
};

// Writes a block's rows, then says its lines' refusals and warnings; where a break
// ends the rows, the counts and messages end with the last row written.
WriteResult write_chunk(Writer& writer, const ChunkResult& result);

// Writes "# designation" and orbpos-sky's column names, with -H's after
// them where horizontal.
//   error  errno of a failed write
WriteResult write_survey_header(const SkyRowFormat& format, bool horizontal, int* error);

// Says how the run ended and its summary line on standard error, and
// returns the exit status: 0, 1 (a refused line, a read or write error, no
// orbit line) or 2 (a break).
int report_survey(const Writer& writer, WriteResult outcome, const NamedInput& input,
                  const BlockReader& reader);

} // namespace orbpos
