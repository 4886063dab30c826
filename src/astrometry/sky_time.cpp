#include "astrometry/sky_time.hpp"

#include "base/finite_number.hpp"

#include <cmath>
#include <cstring>
#include <erfa.h>

namespace orbpos {
namespace {

struct CalendarFields {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    double second;
};

// Reads exactly `digits` decimal digits at *text and moves past them.
bool take_digits(const char** text, int digits, int* value) {
    *value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = (*text)[i];
        if (c < '0' || c > '9') {
            return false;
        }
        *value = *value * 10 + (c - '0');
    }
    *text += digits;
    return true;
}

// The year: an optional minus sign and one to six digits.
bool take_year(const char** text, int* year) {
    const bool negative = **text == '-';
    const char* digits = negative ? *text + 1 : *text;
    int value = 0;
    int count = 0;
    while (digits[count] >= '0' && digits[count] <= '9') {
        if (++count > 6) {
            return false;
        }
        value = value * 10 + (digits[count - 1] - '0');
    }
    *year = negative ? -value : value;
    *text = digits + count;
    return count > 0;
}

bool take_fields(const char* text, CalendarFields* f) {
    *f = CalendarFields{};
    if (!take_year(&text, &f->year) || *text++ != '-' || !take_digits(&text, 2, &f->month) ||
        *text++ != '-' || !take_digits(&text, 2, &f->day)) {
        return false;
    }
    if (*text == '\0') {
        return true;
    }
    if (*text++ != 'T' || !take_digits(&text, 2, &f->hour) || *text++ != ':' ||
        !take_digits(&text, 2, &f->minute)) {
        return false;
    }
    if (*text != ':') {
        return *text == '\0';
    }
    ++text;
    int whole = 0;
    if (!take_digits(&text, 2, &whole)) {
        return false;
    }
    // The second's fraction, any number of digits, read as one number.
    const char* fraction_end = text;
    if (*text == '.') {
        do {
            ++fraction_end;
        } while (*fraction_end >= '0' && *fraction_end <= '9');
        if (fraction_end == text + 1) {
            return false;
        }
    }
    double fraction = 0;
    if (fraction_end != text && !parse_finite(text, fraction_end, &fraction)) {
        return false;
    }
    // A fraction of nines may round the sum up to the next second, which
    // the minute may not have: the sum stays below it.
    f->second = std::fmin(whole + fraction, std::nextafter(whole + 1.0, 0.0));
    return *fraction_end == '\0';
}

bool parse_calendar(const char* text, TimeScale scale, GivenDate* date) {
    CalendarFields f = {};
    if (!take_fields(text, &f)) {
        return false;
    }
    // eraDtf2d checks the day, hour and minute; its status 1 is a dubious
    // year, fine here, and 2 (or 3) a second past the day's end: a 60th
    // second is a time only on the day of a leap second, in UTC.
    const int status = eraDtf2d(scale == TimeScale::utc ? "UTC" : "TT", f.year, f.month, f.day,
                                f.hour, f.minute, f.second, &date->jd1, &date->jd2);
    return (status == 0 || status == 1) && (scale == TimeScale::utc || f.second < 60);
}

} // namespace

bool convertible_date(double jd, TimeScale scale) {
    return scale == TimeScale::tt || jd >= first_utc_jd;
}

DateCheck parse_sky_date(const char* text, TimeScale scale, GivenDate* date) {
    double jd = 0;
    // A Julian Day first (its exponent may have a minus), else the calendar.
    if (parse_finite(text, text + std::strlen(text), &jd)) {
        *date = GivenDate{jd, 0.0};
    } else if (!parse_calendar(text, scale, date)) {
        return DateCheck::malformed;
    }
    return convertible_date(date->jd1 + date->jd2, scale) ? DateCheck::valid
                                                          : DateCheck::before_utc;
}

SkyTime sky_time_of(double jd1, double jd2, TimeScale scale, double ut1_minus_utc_s) {
    SkyTime time = {};
    double utc1 = jd1;
    double utc2 = jd2;
    double tai1 = 0;
    double tai2 = 0;
    // The statuses: 1 is ERFA's "dubious year" (a date past its table, or
    // before 1960 for a TT date), which is documented, not warned about.
    if (scale == TimeScale::utc) {
        (void)eraUtctai(utc1, utc2, &tai1, &tai2);
        (void)eraTaitt(tai1, tai2, &time.tt_jd1, &time.tt_jd2);
    } else {
        time.tt_jd1 = jd1;
        time.tt_jd2 = jd2;
        (void)eraTttai(jd1, jd2, &tai1, &tai2);
        (void)eraTaiutc(tai1, tai2, &utc1, &utc2);
    }
    (void)eraUtcut1(utc1, utc2, ut1_minus_utc_s, &time.ut1_jd1, &time.ut1_jd2);
    return time;
}

SkyTime sky_tt_time_of(double jd1, double jd2, TimeScale scale) {
    SkyTime time = {jd1, jd2, jd1, jd2};
    if (scale == TimeScale::utc) {
        double tai1 = 0;
        double tai2 = 0;
        (void)eraUtctai(jd1, jd2, &tai1, &tai2);
        (void)eraTaitt(tai1, tai2, &time.tt_jd1, &time.tt_jd2);
        time.ut1_jd1 = time.tt_jd1;
        time.ut1_jd2 = time.tt_jd2;
    }
    return time;
}

} // namespace orbpos
