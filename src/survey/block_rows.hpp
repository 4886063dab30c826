// One block of a catalogue's lines turned into its rows and refusals, in
// the lines' order, for the survey's workers.
#pragma once

#include "astrometry/observer.hpp"
#include "astrometry/sky_place.hpp"
#include "astrometry/sky_row.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "propagate/epoch_move.hpp"
#include "survey/catalogue.hpp"
#include "survey/catalogue_lines.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace orbpos {

// A row: the designation (at most the 63 bytes MpcOrbit keeps), a tab,
// orbpos-sky's row.
constexpr std::size_t designation_bytes_max = sizeof MpcOrbit::readable;
// With -H, seven more columns: a tab and a number each.
constexpr std::size_t catalogue_horizontal_bytes_max = std::size_t{7} * 26;
constexpr std::size_t catalogue_row_bytes_max =
    designation_bytes_max + 1 + sky_row_bytes_max + catalogue_horizontal_bytes_max;

// The names of -H's columns, each after a tab, as they follow the light-time.
inline constexpr char catalogue_horizontal_header[] =
    "\tazimuth (deg)\taltitude (deg)\tSun altitude (deg)\tMoon separation (deg)"
    "\tMoon illuminated\tmotion (\"/min)\tmotion PA (deg)";

// A refused line, or a line's warning, reported when its block is written.
struct RefusedLine {
    long index;            // the line within its block, from 0
    std::size_t reason_at; // where its reason starts in the chunk's reasons_text
    bool warning;          // a warning: the line's row is written all the same
};

// What a block has come to by the line of one of its rows, that line
// included: where a break ends the output after that row, the run's counts
// and messages end there too.
struct RowMark {
    long lines;           // lines of the block by then
    long orbit_lines;     // of them, lines with an orbit line's layout
    long bodies;          // orbit lines computed
    long stale;           // bodies whose elements are not good at the date
    std::size_t refusals; // entries of the chunk's refusals: lines refused and warnings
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
    std::vector<RowMark> row_marks;    // one a row, in order
    std::vector<RefusedLine> refusals; // and the warnings, in the lines' order
    std::vector<char> reasons_text;    // the refusals' reasons, each ended by a NUL
    long stale;                        // bodies whose elements are not good at the date
    long first_stale_index;            // the first of them, or -1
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
    // -A's and -H's frame: the site's horizon at the date, refracted as
    // request asks
    HorizonFrame frame;
    // -H: the Moon's place from the site (from the kernel, where it gives
    // it: has_moon), in the places' frame, and its illuminated fraction
    bool has_moon;
    double moon_ra_deg;
    double moon_dec_deg;
    double moon_illuminated; // (1 + cos phase) / 2, 0 to 1
    // -D: whether the Sun's centre is at least 18 degrees below the site's
    // horizon (airless), and its altitude there, degrees
    bool dark;
    double sun_altitude_deg;
    // The perturbed places: each orbit moved to the date's TDB, then placed
    // as its two-body orbit osculating there.
    bool perturbed;
    double tdb_jd;            // the date, TDB, Julian Day, days
    double tdb_minus_tt_days; // TDB - TT at the date, days
    char kernel_span[64];     // the kernel's span, for a line it does not cover
};

// A line between its reading and its place.
struct PendingLine {
    long index;        // the line within its block, from 0
    bool orbit_layout; // it has an orbit line's layout, read or refused
    bool refused;      // its reason is at reason_at in the chunk's reasons_text
    std::size_t reason_at;
    std::size_t orbit; // else: its orbit in BlockWork::orbits
};

// A row's place, kept until the block's places are all found.
struct PlacedRow {
    SkyPlace place;
    std::size_t orbit; // its orbit in BlockWork::orbits, whose designation the row shows
    RowMark mark;      // the block by its line
};

// What a computing thread keeps from block to block: its own planetary
// kernel (opened at its first perturbed block), the block's lines and
// orbits while they are moved, and its places until their rows are written.
struct BlockWork {
    SpkKernel kernel;
    bool kernel_tried;
    bool kernel_open;
    std::string kernel_error; // the kernel's path and why it did not open
    std::vector<PendingLine> lines;
    std::vector<MpcOrbit> orbits;
    std::vector<MovedOrbit> moved;
    std::vector<PlacedRow> rows;
};

// Computes every line of a block into result (its earlier contents reused).
//   sky     what every line is computed with
//   block   the lines
//   first   whether it is the catalogue's first block, which holds any header
//   work    the thread's own: its kernel, opened from request->kernel->path
//           for perturbed places, and room for the lines
// Perturbed, the orbits of one epoch are moved together
// (move_catalogue_orbits); a line whose epoch the kernel does not cover, or
// whose orbit cannot be moved, is refused, and one that passes within
// close_approach_flag_au of a perturber is warned of.
void compute_block(const CatalogueSky& sky, const TextBlock& block, bool first, BlockWork& work,
                   ChunkResult& result);

} // namespace orbpos
