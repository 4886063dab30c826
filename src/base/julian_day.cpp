/*
 * Computes the same Julian Day by two routes, one in floating point that takes fractional values
 * and one in integers for whole dates; both count January and February in the year before, so a
 * leap day ends the year.
 */
#include "base/julian_day.hpp"

#include "base/extended.hpp"

#include <cmath>

namespace orbpos {
namespace {

using ext = long double;

// Floor of a product or quotient after rounding it to a double.
double floor_of(long double value) {
    return std::floor(to_double(value));
}

} // namespace

double julian_day_from_calendar(double year, double month, double day) {
    if (month < 3) {
        month = to_double(to_extended(month) + 12);
        year = to_double(to_extended(year) - 1);
    }
    const double days_of_years = floor_of(365.25L * to_extended(year));
    const double leap_400 = floor_of(to_extended(year) / 400);
    const double leap_100 = floor_of(to_extended(year) / 100);
    const double days_of_months = floor_of(ext{30.59} * (to_extended(month) - 2));
    return to_double(to_extended(days_of_years) + to_extended(leap_400) - to_extended(leap_100) +
                     to_extended(days_of_months) + to_extended(day) + 1721088.5L);
}

double julian_day_of_whole_day(int year, int month, int day) {
    // floor(30.59 (M - 2)) for M = 3..14, months 1 and 2 counted as 13 and 14.
    constexpr long days_of_months[] = {336, 367, 30, 61, 91, 122, 152, 183, 214, 244, 275, 305};
    const long y = month < 3 ? year - 1L : year;
    // For 1 January 2000, y is 1999: 730134 + 4 - 19 + 336 + 1 = 730456, giving 2451544.5. The
    // divisions truncate, which is the floor only while y is not negative.
    const long days = (1461 * y) / 4 + y / 400 - y / 100 + days_of_months[month - 1] + day;
    return static_cast<double>(days) + 1721088.5;
}

} // namespace orbpos
