// Dates in UTC and TT through ERFA's calendar and its table of leap seconds.
#pragma once

#include "base/date_text.hpp"

namespace orbpos {

enum class TimeScale : unsigned char { utc, tt };

// What is said of a date with Z or an offset where the dates are TT.
inline constexpr char zone_in_tt_reason[] =
    "Z or an offset from UTC makes the time UTC, and these dates are TT";

// The Julian Day of calendar fields in a scale, through ERFA's eraDtf2d.
//   fields    as read_date_text reads them, any zone taken out (utc_fields_of)
//   scale     UTC: the day's fraction counts its seconds, 86401 on the day
//             of a leap second (ERFA's quasi Julian Day); TT: 86400
//   jd1, jd2  the Julian Day, days: the day's start and the fraction
// Returns false, leaving them unset, for a year ERFA's calendar does not
// hold (before -4799) or a whole second 60 the minute lacks: TT has none,
// UTC one at 23:59 of a leap second's day.  A fraction that rounds the
// seconds up to the minute's end is taken as that end, the instant it names.
bool julian_day_in_scale(const CalendarFields& fields, TimeScale scale, double* jd1, double* jd2);

// The TT of a UTC quasi Julian Day, days, through TAI with ERFA's leap
// seconds (a date past its table keeps the last offset).
void tt_of_utc(double utc1, double utc2, double* tt1, double* tt2);

// Reads a date argument as a Julian Day in TT, days, for the commands that
// turn a calendar date by orbpos's own formula (julian_day_of_fields): a
// Julian Day as it is, a calendar date without a zone by that formula, and
// now as the TT of the clock's UTC.
// Returns nullptr, or the reason the text is refused: read_date_text's,
// malformed_date_reason for a second 60, zone_in_tt_reason for Z or an
// offset.
const char* read_tt_date_text(const char* text, double* julian_day);

} // namespace orbpos
