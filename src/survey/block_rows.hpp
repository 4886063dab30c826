// One block of a catalogue's lines turned into its rows and refusals, in
// the lines' order, for the survey's workers.
#pragma once

#include "astrometry/observer.hpp"
#include "astrometry/sky_row.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "survey/catalogue.hpp"
#include "survey/catalogue_lines.hpp"

#include <cstddef>
#include <vector>

namespace orbpos {

// A row: the designation (at most the 63 bytes MpcOrbit keeps), a tab,
// orbpos-sky's row.
constexpr std::size_t designation_bytes_max = sizeof MpcOrbit::readable;
constexpr std::size_t catalogue_row_bytes_max = designation_bytes_max + 1 + sky_row_bytes_max;

// A refused line, reported when its block is written.
struct RefusedLine {
    long index;            // the line within its block, from 0
    std::size_t reason_at; // where its reason starts in the chunk's reasons_text
};

// What a block has come to by the line of one of its rows, that line
// included: where a break ends the output after that row, the run's counts
// and messages end there too.
struct RowMark {
    long lines;           // lines of the block by then
    long orbit_lines;     // of them, lines with an orbit line's layout
    long bodies;          // orbit lines computed
    long stale;           // bodies whose elements are not good at the date
    std::size_t refusals; // lines refused
};

// The rows and refusals of one block, in its lines' order.  Both grow as
// needed and keep their room for the slot's next block.
struct ChunkResult {
    long lines;       // lines in the block
    long orbit_lines; // lines with an orbit line's layout, read or refused
    long bodies;      // orbit lines computed
    long rows;        // rows kept
    std::vector<char> rows_text;
    std::size_t rows_used;
    std::vector<RowMark> row_marks; // one a row, in order
    std::vector<RefusedLine> refusals;
    std::vector<char> reasons_text; // the refusals' reasons, each ended by a NUL
    long stale;                     // bodies whose elements are not good at the date
    long first_stale_index;         // the first of them, or -1
    char first_stale[sizeof MpcOrbit::readable + 160]; // what is said of it
};

// What every line is computed with, shared and read-only.
struct CatalogueSky {
    ObserverState now;
    ObserverState minute_later;
    SkyRowFormat format;
    char date_text[32]; // every row's first column, the date as given, and a tab
    std::size_t date_bytes;
    const CatalogueRequest* request;
};

// Computes every line of a block into result (its earlier contents reused).
//   sky     what every line is computed with
//   block   the lines
//   first   whether it is the catalogue's first block, which holds any header
void compute_block(const CatalogueSky& sky, const TextBlock& block, bool first,
                   ChunkResult& result);

} // namespace orbpos
