// Whether a year, month and day name a day of the Gregorian calendar, and
// the count of days that numbers them.
#pragma once

namespace orbpos {

// Whether year 1582 or any other, month 1-12 and day 1 to the month's
// length name a real day of the proleptic Gregorian calendar (29 February
// only in a leap year: divisible by 4, and by 400 if by 100).
//   year   any year, negative years counted astronomically (0 is 1 BC)
//   month  1 to 12
//   day    1 to 31
bool is_real_gregorian_date(long year, int month, int day);

// Days from 1970-01-01 to a real day of the proleptic Gregorian calendar,
// negative before it (POSIX time counts the days so).
//   year  astronomical numbering, within a million years of 0
//   month 1 to 12, day 1 to the month's length
long days_of_gregorian_date(long year, int month, int day);

// The day a count of days from 1970-01-01 falls on; the inverse of
// days_of_gregorian_date over the same years.
void gregorian_date_of_days(long days, long* year, int* month, int* day);

} // namespace orbpos
