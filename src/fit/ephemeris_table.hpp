// A tabulated heliocentric ephemeris, as orbpos-fit reads it.
#pragma once

#include "base/named_input.hpp"

#include <string>
#include <vector>

namespace orbpos {

struct EphemerisRow {
    double julian_day; // days
    double xyz_au[3];  // heliocentric, mean ecliptic and equinox of J2000, au
};

// The rotation from the mean equator of J2000 (the ICRF's axes) to the mean
// ecliptic of J2000, about x by the obliquity of J2000, 84381.448" (the
// ecliptic of the element files).
//   rotation  filled: ecliptic = rotation x equatorial
void equator_to_ecliptic(double rotation[3][3]);

// Reads the rows of a table: plain text rows "JD x y z" (whitespace between,
// "#" comments and blank lines skipped), in au, heliocentric, in the mean
// ecliptic and equinox of J2000; or a vector table of JPL's Horizons system,
// in CSV or text form, the records between $$SOE and $$EOE ("JD, calendar
// date, X, Y, Z, ..." or "JD = calendar date" over "X = .. Y = .. Z = .."
// and lines of other quantities, which are ignored), its rows made
// heliocentric ecliptic au as its header says (horizons_header.hpp).
// Only the rows are kept, whatever else the input holds.
// Returns an empty string with rows filled, or the reason the table is
// refused, naming its line where one line is at fault.
std::string read_ephemeris_table(NamedInput& input, std::vector<EphemerisRow>* rows);

// Checks what a fit needs of the rows: strictly increasing dates, and no gap
// of more than a quarter of the span.  Returns an empty string or the reason.
std::string check_table_rows(const std::vector<EphemerisRow>& rows);

} // namespace orbpos
