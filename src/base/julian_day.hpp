// The Julian Day of a calendar date, every date counted in the Gregorian calendar.
#pragma once

namespace orbpos {

// Julian Day of year, month and day, days.  Nothing is validated: fractional,
// zero, negative and out-of-range values are used as they come.  Months 1
// and 2 count as months 13 and 14 of the year before; a fractional day is a
// fraction of a day (day 1.5 is noon of the first).
//   JD = floor(365.25 Y) + floor(Y/400) - floor(Y/100) + floor(30.59 (M - 2)) + D + 1721088.5
// Each product and quotient is rounded to a double before its floor; the sum
// is formed in extended precision and rounded once.  May fault (overflow,
// invalid operation) for values far out of range.
double julian_day_from_calendar(double year, double month, double day);

// The same Julian Day for a whole day, in integers: a catalogue's packed
// epoch is read a million times a run.
//   year >= 1, month 1..12, day 1..31 (not validated further)
// Returns the value julian_day_from_calendar(year, month, day) returns, bit
// for bit (every such Julian Day, a half-integer below 2^52, is exact).
double julian_day_of_whole_day(int year, int month, int day);

} // namespace orbpos
