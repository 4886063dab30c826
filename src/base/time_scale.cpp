#include "base/time_scale.hpp"

#include <erfa.h>

namespace orbpos {
namespace {

// eraDtf2d's statuses: 1 a dubious year (outside ERFA's table of leap
// seconds), 2 and 3 a second at or past the minute's end; below 0 a date
// it does not hold.
constexpr int dtf2d_past_minute_end = 2;

} // namespace

bool julian_day_in_scale(const CalendarFields& fields, TimeScale scale, double* jd1, double* jd2) {
    const char* erfa_scale = scale == TimeScale::utc ? "UTC" : "TT";
    if (fields.year < -4799 || fields.year > 999999) {
        return false; // eraDtf2d takes an int, and its calendar starts at -4799
    }
    const auto year = static_cast<int>(fields.year);
    double day = 0;
    double fraction = 0;
    // The whole second decides whether the minute has it; the fraction may
    // then carry the seconds to the minute's end, which is no fault.
    const int whole = eraDtf2d(erfa_scale, year, fields.month, fields.day, fields.hour,
                               fields.minute, fields.second, &day, &fraction);
    if (whole < 0 || whole >= dtf2d_past_minute_end) {
        return false;
    }
    const int status = eraDtf2d(erfa_scale, year, fields.month, fields.day, fields.hour,
                                fields.minute, fields.second_with_fraction, &day, &fraction);
    if (status < 0) {
        return false;
    }
    *jd1 = day;
    *jd2 = fraction;
    return true;
}

void tt_of_utc(double utc1, double utc2, double* tt1, double* tt2) {
    double tai1 = 0;
    double tai2 = 0;
    // Status 1 is ERFA's dubious year (past its table), documented, not warned about.
    (void)eraUtctai(utc1, utc2, &tai1, &tai2);
    (void)eraTaitt(tai1, tai2, tt1, tt2);
}

const char* read_tt_date_text(const char* text, double* julian_day) {
    DateText date = {};
    const char* reason = read_date_text(text, &date);
    if (reason != nullptr) {
        return reason;
    }
    switch (date.form) {
    case DateForm::julian_day:
        *julian_day = date.julian_day;
        return nullptr;
    case DateForm::now: {
        double utc1 = 0;
        double utc2 = 0;
        double tt1 = 0;
        double tt2 = 0;
        if (!julian_day_in_scale(date.fields, TimeScale::utc, &utc1, &utc2)) {
            return malformed_date_reason;
        }
        tt_of_utc(utc1, utc2, &tt1, &tt2);
        *julian_day = tt1 + tt2;
        return nullptr;
    }
    case DateForm::calendar:
        break;
    }
    if (date.fields.utc) {
        return zone_in_tt_reason;
    }
    if (date.fields.second >= 60) {
        return malformed_date_reason;
    }
    *julian_day = julian_day_of_fields(date.fields);
    return nullptr;
}

} // namespace orbpos
