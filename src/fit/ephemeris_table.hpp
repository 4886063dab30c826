// A tabulated heliocentric ephemeris, as orbpos-fit reads it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orbpos {

struct EphemerisRow {
    double julian_day; // days
    double xyz_au[3];  // heliocentric, mean ecliptic and equinox of J2000, au
};

// Reads the rows of a table: plain text rows "JD x y z" (whitespace between,
// "#" comments and blank lines skipped), or the vector table that JPL's
// Horizons system writes in CSV form (the records between $$SOE and $$EOE,
// each "JD, calendar date, X, Y, Z, ..."; other columns ignored).
// Returns an empty string with rows filled, or the reason the table is
// refused, naming its line.
std::string read_ephemeris_table(std::FILE* input, std::vector<EphemerisRow>* rows);

// Checks what a fit needs of the rows: strictly increasing dates, and no gap
// of more than a quarter of the span.  Returns an empty string or the reason.
std::string check_table_rows(const std::vector<EphemerisRow>& rows);

} // namespace orbpos
