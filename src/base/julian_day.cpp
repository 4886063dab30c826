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

} // namespace orbpos
