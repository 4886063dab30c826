// Whether a year, month and day name a day of the Gregorian calendar.
#pragma once

namespace orbpos {

// Whether year 1582 or any other, month 1-12 and day 1 to the month's
// length name a real day of the proleptic Gregorian calendar (29 February
// only in a leap year: divisible by 4, and by 400 if by 100).
//   year   any year, negative years counted astronomically (0 is 1 BC)
//   month  1 to 12
//   day    1 to 31
bool is_real_gregorian_date(long year, int month, int day);

} // namespace orbpos
