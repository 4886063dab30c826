// An SPK ephemeris kernel (a NAIF DAF file of Chebyshev segments, types 2
// and 3, in J2000/ICRF axes and TDB), read in place: its segments' summaries
// and directories at open, each record of coefficients when a date needs
// it, the last records of every segment kept for the next dates.
//
// Every function that can fail returns false and puts the reason in *error:
// lower case, without the file's name, for the message "command: FILE:
// reason".  Nothing in the file is trusted: every size, pointer and value
// is checked before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbpos {

// A body's position and velocity relative to another, ICRF axes.
struct SpkState {
    double position_km[3];
    double velocity_km_per_s[3];
};

// The records kept of each segment read: some 16 months of the Moon's,
// the busiest, at most 50 KB a segment.
inline constexpr int spk_cached_records = 16;

// One segment as its summary and, for types 2 and 3, its directory give it.
struct SpkSegment {
    int target;              // NAIF id of the body
    int center;              // NAIF id of the body it is given relative to
    int frame;               // NAIF frame id; only 1 (J2000) is read
    int type;                // SPK data type; only 2 and 3 are read
    double first_s;          // first instant covered, TDB seconds past J2000
    double last_s;           // last instant covered, TDB seconds past J2000
    std::int64_t first_word; // DAF address (1 = the file's first 8 bytes)
    std::int64_t last_word;  // DAF address of its last word
    // The directory (types 2 and 3): records of equal length from init_s.
    double init_s;        // start of the first record, TDB seconds past J2000
    double interval_s;    // length of each record, seconds
    int record_words;     // RSIZE: midpoint, radius, coefficients
    std::int64_t records; // N
    int coefficients;     // per component: degree + 1
    int components;       // 3 (type 2: position) or 6 (type 3: and velocity)
    // The records read last, validated: record r in slot r % (the lesser of
    // records and spk_cached_records), its number there (-1: none) and its
    // words, the slots one after another (allocated when first read).
    std::int64_t cached_record[spk_cached_records];
    std::vector<double> cached_words;
};

struct SpkKernel {
    int fd = -1;             // the open file, or -1
    bool swap_bytes = false; // the file's byte order is not this machine's
    std::int64_t file_bytes = 0;
    std::vector<SpkSegment> segments; // in file order
};

// Opens an SPK file and reads its file record, summaries and segment
// directories.
//   path    the file's path
//   kernel  filled on success; on failure left closed
// Returns false with the reason when the file cannot be read or is no
// well-formed SPK file: not a DAF/SPK file, truncated, a summary chain that
// loops or points past the end, a type 2 or 3 segment whose sizes or span
// disagree.  Segments of other types or frames are kept and refused only
// when a date needs them.
bool open_spk_kernel(const char* path, SpkKernel* kernel, std::string* error);

// Closes the file and frees the segments; a closed kernel may be closed again.
void close_spk_kernel(SpkKernel* kernel);

// The state of target relative to center at one instant, through the chain
// of centres of the segments that cover it (the last segment in file order
// that covers a body at a date is the one used).
//   target, center                 NAIF ids (0 solar-system barycentre, 10 the Sun, 399 the Earth,
//   ...) tdb_jd_whole + tdb_jd_fraction the instant, TDB Julian Day, split for precision state
//   filled on success: km and km/s, ICRF axes
// Returns false with the reason: no segment covers the body at the date, the
// body is not in the file, its centres loop, the segment it needs is of a type
// or frame not read, or a record read for it is damaged.
bool spk_state(SpkKernel* kernel, int target, int center, double tdb_jd_whole,
               double tdb_jd_fraction, SpkState* state, std::string* error);

// As spk_state, the position alone, its velocity left 0: half the work on
// the segments that hold positions only (type 2).
bool spk_position(SpkKernel* kernel, int target, int center, double tdb_jd_whole,
                  double tdb_jd_fraction, SpkState* state, std::string* error);

// The segments that give one body relative to another over a span of
// time where none of the kernel's segments begins or ends: the state is
// the sum of each segment's state times its sign.
struct SpkChainLink {
    int segment; // index in SpkKernel::segments
    double sign; // 1 on the target's side, -1 on the center's
};
inline constexpr int spk_chain_links_max = 40; // two chains of centres of 20 links
struct SpkChain {
    int target, center; // NAIF ids
    int links;
    SpkChainLink link[spk_chain_links_max];
};

// The chain of segments spk_state uses for target relative to center at
// the instant (TDB Julian Day, split); false with spk_state's reasons.
bool spk_chain(const SpkKernel& kernel, int target, int center, double tdb_jd_whole,
               double tdb_jd_fraction, SpkChain* chain, std::string* error);

// The state a chain gives at an instant, as spk_state (with_velocity) or
// spk_position gives it; the caller sees that the chain is the one of the
// instant (spk_chain's, and no segment's end since).
bool spk_chain_state(SpkKernel* kernel, const SpkChain& chain, double tdb_jd_whole,
                     double tdb_jd_fraction, bool with_velocity, SpkState* state,
                     std::string* error);

// At most this many instants in one call of spk_chain_states.
inline constexpr int spk_instants_max = 8;

// The states a chain gives at times instants tdb_jd_whole +
// tdb_jd_fractions[i] (1..spk_instants_max of them), bit for bit as
// spk_chain_state gives them one at a time; the instants that fall in one
// record are evaluated together, some three times faster.
//   states  filled with times states
// Returns false with spk_chain_state's reasons, for the first instant or
// record in the order they are read.
bool spk_chain_states(SpkKernel* kernel, const SpkChain& chain, double tdb_jd_whole,
                      const double* tdb_jd_fractions, int times, bool with_velocity,
                      SpkState* states, std::string* error);

// The states of chains[0..count) at one instant, bit for bit as
// spk_chain_state gives each; their segments' series are evaluated two at
// a time, in about half the time.
//   states  filled with count states
// Returns false with spk_chain_state's reason for the first chain that fails.
bool spk_chains_state(SpkKernel* kernel, const SpkChain* chains, int count, double tdb_jd_whole,
                      double tdb_jd_fraction, bool with_velocity, SpkState* states,
                      std::string* error);

// Whether spk_state can give target relative to center at every instant of
// [first_tdb_jd, last_tdb_jd] (TDB Julian Days) from the kernel's segments,
// their types and frames; the records themselves are checked only when read.
bool spk_covers(const SpkKernel& kernel, int target, int center, double first_tdb_jd,
                double last_tdb_jd);

} // namespace orbpos
