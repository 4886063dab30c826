// orbpos-sky's rows: the date and a body's place, tab-separated, each
// number in the fewest digits that read back as the same double.
#pragma once

#include "astrometry/sky_place.hpp"

#include <cstddef>

namespace orbpos {

// The longest header or row, terminator excluded.
inline constexpr std::size_t sky_row_bytes_max = 400;

struct SkyRowFormat {
    bool sexagesimal;     // RA as "HH MM SS.ss", Dec as "+DD MM SS.s"
    bool terrestrial_utc; // the date column is UTC (else TT)
    bool iso_date;        // the date column as ISO 8601 (put_iso_date), else a Julian Day
};

// Writes the header line, "# " and the column names with their units, and
// a line feed.  Returns the bytes written (text holds sky_row_bytes_max).
std::size_t format_sky_header(const SkyRowFormat& format, char* text);

// Writes one row: the date (a Julian Day in the input's scale, written as
// one or, with format.iso_date, as put_iso_date writes it), then RA,
// Dec, Delta, r, elongation, phase, magnitude (empty where none), the two
// rates and the light-time, and a line feed.  Returns the bytes written.
std::size_t format_sky_row(const SkyRowFormat& format, double julian_day, const SkyPlace& place,
                           char* text);

// The row after its date and tab: from RA to the line feed.  Returns the
// bytes written.
std::size_t format_sky_place(const SkyRowFormat& format, const SkyPlace& place, char* text);

// Right ascension as "HH MM SS.ss", rounded to 0.01 s, 24h carried to 00.
//   ra_deg  degrees, [0, 360)
// Writes 11 bytes and a terminator; returns 11.
std::size_t format_ra_hms(double ra_deg, char* text);

// Declination as "+DD MM SS.s", rounded to 0.1", sign '+' where it rounds to 0.
//   dec_deg  degrees, [-90, 90]
// Writes 11 bytes and a terminator; returns 11.
std::size_t format_dec_dms(double dec_deg, char* text);

// The shortest text that reads back as value: in full where it fits 24
// bytes (2400000, not 2.4e+06), else with an exponent.  Returns the byte
// after it; text holds 25 bytes, and those of its first 24 after the
// number may be overwritten.
char* put_shortest(double value, char* text);

// The longest date put_iso_date writes, terminator excluded.
inline constexpr std::size_t iso_date_bytes_max = 24;

// A date as ISO 8601 to the millisecond, by eraD2dtf: in UTC
// "2016-12-31T23:59:60.500Z" (the day of a leap second has its 23:59:60),
// in TT the same fields without the Z, "2027-01-01T22:01:09.184", which
// orbpos-sky -T TT reads back.
//   julian_day  the date, days: UTC's quasi Julian Day (whose day of a
//               leap second has 86401 s) where utc, else TT's
// Returns the byte after it, unterminated; text holds iso_date_bytes_max.
// A date eraD2dtf cannot write (beyond its calendar) is written as
// put_shortest writes the Julian Day.
char* put_iso_date(double julian_day, bool utc, char* text);

// The date column: put_iso_date where format.iso_date, else put_shortest.
char* put_row_date(const SkyRowFormat& format, double julian_day, char* text);

} // namespace orbpos
