// The dates of orbpos-table's command line.
#pragma once

namespace orbpos {

// Reads a date argument as a Julian Day, days.
//   text  a plain decimal number, the Julian Day itself (such as 2461394.5),
//         or a Gregorian calendar date YYYY-MM-DD, optionally followed by a
//         time THH:MM or THH:MM:SS, taken as orbpos takes a calendar date:
//         no time-scale conversion, the time as the day's fraction, through
//         the same calendar formula.
// Returns false, leaving *julian_day unset, if the text is neither, is not
// finite, or names no real date or time (month 13, 30 February, 24:00).
bool parse_table_date(const char* text, double* julian_day);

} // namespace orbpos
