#include "base/gregorian_date.hpp"

namespace orbpos {
namespace {

bool is_gregorian_leap_year(long year) {
    // The remainders of a negative year are negative or 0: 0 is what counts.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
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

} // namespace orbpos
