// The dates of the companion commands' arguments: a Julian Day or a
// Gregorian calendar date with an optional time.
#pragma once

namespace orbpos {

// Reads a date argument as a Julian Day, days.
//   text  a plain decimal number, the Julian Day itself (such as 2461394.5),
//         or a Gregorian calendar date YYYY-MM-DD, optionally followed by a
//         time THH:MM, THH:MM:SS or THH:MM:SS.fff (any number of digits of
//         the second's fraction), taken as orbpos takes a calendar date: no
//         time-scale conversion, the time as the day's fraction, through
//         the same calendar formula.  The year has one to six digits and
//         may be negative (astronomical numbering).
// Returns false, leaving *julian_day unset, if the text is neither, is not
// finite, or names no real date or time (month 13, 30 February, 24:00,
// second 60).
bool parse_date_text(const char* text, double* julian_day);

} // namespace orbpos
