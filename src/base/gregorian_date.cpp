#include "base/gregorian_date.hpp"

namespace orbpos {
namespace {

bool is_gregorian_leap_year(long year) {
    // The remainders of a negative year are negative or 0: 0 is what counts.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The Gregorian calendar repeats every 400 years of 146097 days.  The
// counts below run from 1 March, so that a leap day ends its year.
constexpr long days_per_era = 146097;
constexpr long years_per_era = 400;
constexpr long days_to_1970_from_era_start = 719468; // 0000-03-01 to 1970-01-01

// The era (of 400 years from 1 March of a year divisible by 400) of a year
// counted from March, floored for negative years.
long era_of(long march_year) {
    return (march_year >= 0 ? march_year : march_year - (years_per_era - 1)) / years_per_era;
}

} // namespace

bool is_real_gregorian_date(long year, int month, int day) {
    constexpr int days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    const int last_day = month == 2 && is_gregorian_leap_year(year) ? 29 : days_in_month[month - 1];
    return day <= last_day;
}

long days_of_gregorian_date(long year, int month, int day) {
    const long march_year = month <= 2 ? year - 1 : year;
    const long era = era_of(march_year);
    const long year_of_era = march_year - era * years_per_era;      // 0 to 399
    const long march_month = month > 2 ? month - 3 : month + 9;     // 0 is March
    const long day_of_year = (153 * march_month + 2) / 5 + day - 1; // 0 to 365
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * days_per_era + day_of_era - days_to_1970_from_era_start;
}

void gregorian_date_of_days(long days, long* year, int* month, int* day) {
    const long from_era_start = days + days_to_1970_from_era_start;
    const long era =
        (from_era_start >= 0 ? from_era_start : from_era_start - (days_per_era - 1)) / days_per_era;
    const long day_of_era = from_era_start - era * days_per_era; // 0 to 146096
    const long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long march_month = (5 * day_of_year + 2) / 153; // 0 is March
    *day = static_cast<int>(day_of_year - (153 * march_month + 2) / 5 + 1);
    *month = static_cast<int>(march_month < 10 ? march_month + 3 : march_month - 9);
    *year = year_of_era + era * years_per_era + (*month <= 2 ? 1 : 0);
}

} // namespace orbpos
