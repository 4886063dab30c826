// orbpos-sky's dates: the text of a date in UTC or TT, and the TT and UT1
// that the sky is computed at.
#pragma once

#include "base/time_scale.hpp"

namespace orbpos {

// One date in the two time scales the sky needs, each as a two-part Julian
// Day (the sum is the date; ERFA's convention).
struct SkyTime {
    double tt_jd1; // TT, days
    double tt_jd2;
    double ut1_jd1; // UT1, days (used only for a site)
    double ut1_jd2;
};

// The first UTC date ERFA's table of TAI - UTC holds: 1960-01-01 0h, JD.
inline constexpr double first_utc_jd = 2436934.5;

// The years over which the Earth's series is a model of the Earth:
// 1000-01-01 0h to 3000-01-01 0h, Julian Days.  Its own tests hold it to
// kilometres over 1900-2100; further out its polynomial terms run away (the
// year 50000 puts the Earth nowhere near the Sun's distance), so a date
// outside these years is refused rather than answered.
inline constexpr double earth_series_first_jd = 2086302.5;
inline constexpr double earth_series_end_jd = 2816787.5;

// A date as the user gave it, a Julian Day in its scale.  For UTC it is
// ERFA's quasi Julian Day: on a day with a leap second the fraction counts
// 86401 seconds.
struct GivenDate {
    double jd1; // days; the date is jd1 + jd2
    double jd2;
};

enum class DateCheck { valid, malformed, before_utc };

// Reads a date argument.
//   text    as read_date_text reads it: a Julian Day (a decimal number),
//           YYYY-MM-DD[THH:MM[:SS[.fff]]] with Z or an offset from UTC after
//           a time (UTC only), or now (the clock's UTC, in the scale given)
//           (Gregorian, the year of one to six digits, negative counted
//           astronomically; in UTC a leap second's 23:59:60 is a time of its
//           day, and that day's fraction counts 86401 seconds)
//   scale   the scale the date is given in
//   reason  set for malformed: the reason in words for a message
// Returns malformed for any other text or a date that does not exist, and
// before_utc for a UTC date before first_utc_jd (UTC had no defined offset
// from TAI then).
DateCheck read_sky_date(const char* text, TimeScale scale, GivenDate* date, const char** reason);

// read_sky_date without the reason.
DateCheck parse_sky_date(const char* text, TimeScale scale, GivenDate* date);

// Whether a date in a scale can be converted (a UTC date from 1960 on).
bool convertible_date(double jd, TimeScale scale);

// The TT and UT1 of a date.
//   jd1, jd2         the date in its scale, days (UTC: quasi Julian Day)
//   scale            that scale
//   ut1_minus_utc_s  UT1 - UTC, seconds
// Leap seconds are ERFA's built-in table; dates after its last entry keep
// the last offset.  For a TT date before 1960, UTC is taken as TAI.
SkyTime sky_time_of(double jd1, double jd2, TimeScale scale, double ut1_minus_utc_s);

// The TT of a date alone, for the geocentre, which has no use for UT1:
// the UT1 fields hold the TT (a site must use sky_time_of).
SkyTime sky_tt_time_of(double jd1, double jd2, TimeScale scale);

// TDB - TT at a date (geocentric: the ephemeris kernels' time), seconds,
// from the short series of tdb_minus_tt_terms.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
double tdb_minus_tt_s(double tt_jd1, double tt_jd2);

// The UTC calendar fields of a TT date, rounded to the whole second (a
// leap second's 23:59:60 among them): TT to TAI to UTC through ERFA's
// table, then eraD2dtf.
//   tt_jd  TT, Julian Day, days, from 1960
// The fields have no zone and no fraction (second_with_fraction is the
// whole second).
CalendarFields utc_fields_of_tt(double tt_jd);

} // namespace orbpos
