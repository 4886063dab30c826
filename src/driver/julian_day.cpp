/*
 * Converts a calendar date to a Julian Day, counting January and February as months 13 and 14 of
 * the preceding year.
 */
#include "driver/julian_day.hpp"

#include "orbit/extended.hpp"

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
        month = to_double(ext{month} + 12);
        year = to_double(ext{year} - 1);
    }
    // For 1 January 2000, month is 13 and year 1999: 730134 + 4 - 19 + 336 + 1 + 1721088.5 =
    // 2451544.5.
    const double days_of_years = floor_of(365.25L * year);
    const double leap_400 = floor_of(ext{year} / 400);
    const double leap_100 = floor_of(ext{year} / 100);
    const double days_of_months = floor_of(ext{30.59} * (ext{month} - 2));
    return to_double(ext{days_of_years} + leap_400 - leap_100 + days_of_months + day + 1721088.5L);
}

} // namespace orbpos
