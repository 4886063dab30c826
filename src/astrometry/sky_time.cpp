/*
 * Turns date text into a two-part Julian Day in UTC or TT, and converts such dates between scales.
 * Calendar dates and now pass through julian_day_of, a plain Julian Day skips it, and
 * convertible_date then sorts out UTC dates that are too early. The conversions go through TAI
 * with ERFA and drop its statuses, so a UTC date has to pass convertible_date beforehand.
 */
#include "astrometry/sky_time.hpp"

#include "base/constants.hpp"
#include "base/date_text.hpp"

#include <cmath>
#include <erfa.h>

namespace orbpos {
namespace {

// The Julian Day of a date read as calendar fields or as now, in its scale.
const char* julian_day_of(const DateText& read, TimeScale scale, GivenDate* date) {
    if (read.form == DateForm::now) {
        // The clock's fields are UTC whatever scale was asked for, so they are first turned into a
        // UTC date and moved to TT only when needed.
        GivenDate utc = {};
        if (!julian_day_in_scale(read.fields, TimeScale::utc, &utc.jd1, &utc.jd2)) {
            return malformed_date_reason;
        }
        *date = utc;
        if (scale == TimeScale::tt) {
            tt_of_utc(utc.jd1, utc.jd2, &date->jd1, &date->jd2);
        }
        return nullptr;
    }
    // A zone ties the time to UTC, which contradicts a date given in TT.
    if (read.fields.utc && scale == TimeScale::tt) {
        return zone_in_tt_reason;
    }
    return julian_day_in_scale(utc_fields_of(read.fields), scale, &date->jd1, &date->jd2)
               ? nullptr
               : malformed_date_reason;
}

} // namespace

bool convertible_date(double jd, TimeScale scale) {
    return scale == TimeScale::tt || jd >= first_utc_jd;
}

DateCheck read_sky_date(const char* text, TimeScale scale, GivenDate* date, const char** reason) {
    DateText read = {};
    *reason = read_date_text(text, &read);
    if (*reason == nullptr && read.form == DateForm::julian_day) {
        *date = GivenDate{read.julian_day, 0.0};
    } else if (*reason == nullptr) {
        *reason = julian_day_of(read, scale, date);
    }
    if (*reason != nullptr) {
        return DateCheck::malformed;
    }
    // For before_utc the date is filled in and the reason stays null, so a caller needs its own
    // words for that case.
    return convertible_date(date->jd1 + date->jd2, scale) ? DateCheck::valid
                                                          : DateCheck::before_utc;
}

DateCheck parse_sky_date(const char* text, TimeScale scale, GivenDate* date) {
    const char* reason = nullptr;
    return read_sky_date(text, scale, date, &reason);
}

SkyTime sky_time_of(double jd1, double jd2, TimeScale scale, double ut1_minus_utc_s) {
    SkyTime time = {};
    // UT1 is reached from UTC in both scales: a UTC date is used as given, a TT date replaces
    // these two below.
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

CalendarFields utc_fields_of_tt(double tt_jd) {
    double tai1 = 0;
    double tai2 = 0;
    double utc1 = 0;
    double utc2 = 0;
    (void)eraTttai(tt_jd, 0.0, &tai1, &tai2);
    (void)eraTaiutc(tai1, tai2, &utc1, &utc2);
    int year = 0;
    int month = 0;
    int day = 0;
    // With 0 decimals eraD2dtf rounds and carries through all fields, so 23:59:59.7 on an ordinary
    // day becomes 00:00:00 of the next.
    int hms[4] = {0, 0, 0, 0};
    (void)eraD2dtf("UTC", 0, utc1, utc2, &year, &month, &day, hms);
    CalendarFields fields = {};
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hms[0];
    fields.minute = hms[1];
    fields.second = hms[2];
    fields.second_with_fraction = hms[2];
    return fields;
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

double tdb_minus_tt_s(double tt_jd1, double tt_jd2) {
    // Taking J2000 from the large part first keeps the small part's low digits: 2460000.5 leaves
    // 8455.5 days, t about 0.2315.
    const double t = ((tt_jd1 - j2000_julian_day) + tt_jd2) / julian_century_days;
    double sum = 0;
    for (const TdbTerm& term : tdb_minus_tt_terms) {
        sum += term.amplitude_s * std::sin(term.rate_rad_per_century * t + term.phase_rad);
    }
    const TdbTerm& last = tdb_minus_tt_secular_term;
    // This term's amplitude grows with t, so it vanishes at J2000 and changes sign before it.
    return sum + last.amplitude_s * t * std::sin(last.rate_rad_per_century * t + last.phase_rad);
}

} // namespace orbpos
