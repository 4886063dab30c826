// A catalogue's orbit line at a new epoch: the columns of the epoch and the
// elements rewritten from elements osculating at it, in the columns' own
// widths and decimals, every other byte of the line kept.
#pragma once

#include "catalogue/mpc_orbit.hpp"
#include "propagate/orbit_state.hpp"

#include <cstddef>

namespace orbpos {

// The packed form of a whole day, as MPCORB.DAT's columns 21-25 hold it: a
// century letter (I 18, J 19, K 20), two digits of the year, the month and
// the day each one character (1-9, then A for 10 on).  Returns false for a
// year outside 1800-2099.
bool packed_epoch(int year, int month, int day, char packed[5]);

// Rewrites line[0..length) of kind (minor_planet or comet) in place with
// the elements at their epoch:
//   minor planet  epoch (21-25, packed), M (27-35), argument of perihelion
//                 (38-46), node (49-57), inclination (60-68), e (71-79),
//                 n (81-91), a (93-103)
//   comet         perihelion time (15-29: year, month, day to 1e-4), q
//                 (31-39), e (42-49), argument (52-59), node (62-69),
//                 inclination (72-79), epoch (82-89, YYYYMMDD)
//   epoch_year, epoch_month, epoch_day  the epoch as a date, a whole day
// Returns nullptr, or the reason the elements do not fit the line (a
// minor planet's orbit open at the epoch, a value wider than its columns).
const char* rewrite_orbit_line(char* line, std::size_t length, MpcLineKind kind,
                               const OsculatingElements& elements, int epoch_year, int epoch_month,
                               int epoch_day);

} // namespace orbpos
