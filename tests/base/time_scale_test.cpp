// The companions' date grammar read once into calendar fields, and those
// fields turned into Julian Days: by orbpos's formula, or through ERFA in
// UTC (offsets, Z, now, leap seconds) and TT.  Expected days come from
// hand calculations or from ERFA's own eraCal2jd called here.
#include "base/date_text.hpp"
#include "base/gregorian_date.hpp"
#include "base/time_scale.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <erfa.h>
#include <string>

namespace {

using orbpos::CalendarFields;
using orbpos::DateForm;
using orbpos::DateText;
using orbpos::TimeScale;

// The malformed reason is taken from the library, so its wording may change freely. The three
// below are spelled out here and compared as text, so rewording them in the library fails these
// tests.
const char* const malformed = orbpos::malformed_date_reason;
const char* const too_long = "longer than 100 bytes, which no date is";
const char* const offset_range = "the offset from UTC is beyond 14:00 either way";
const char* const offset_minutes = "the offset's minutes are above 59";

// Turns a reason into a string, so that reasons compare by content and not by address, and so that
// a null pointer never reaches std::string's constructor, which may not be given one.
std::string reason_or_none(const char* reason) {
    return reason == nullptr ? "(accepted)" : reason;
}

// The Julian Day of 0h of a day by ERFA's own calendar routine.
double erfa_midnight_jd(int year, int month, int day) {
    // ERFA gives the day in two parts, 2400000.5 and the Modified Julian Day: 2000-01-01 is
    // 2400000.5 + 51544 = 2451544.5. Both are multiples of a half, so the sum is exact. The status
    // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    double jd0 = 0;
    double mjd = 0;
    EXPECT_EQ(0, eraCal2jd(year, month, day, &jd0, &mjd));
    return jd0 + mjd;
}

TEST(DateGrammar, GoodAndBadFormsSideBySide) {
    struct Case {
        const char* text;
        const char* reason; // nullptr: accepted with these fields
        CalendarFields fields;
        const char* why;
    };
    // The text up to the decimal point is 20 bytes, so 80 fives make exactly 100, the longest text
    // accepted, and one more makes 101. Both strings must outlive the table, which keeps only
    // their c_str() pointers.
    const std::string hundred = "2026-12-20T12:00:00." + std::string(100 - 20, '5');
    const std::string hundred_one = hundred + "5";
    // Offsets are signed minutes east of UTC: -09:30 is -(9 x 60 + 30) = -570. The whole second
    // keeps the digits as written while the value with its fraction is rounded, so 59 can stand
    // beside 60.0. Where a text has two faults the row fixes which is reported: 30 February with
    // +15:00 is malformed, not out of range.
    const Case cases[] = {
        {"2027-01-01", nullptr, {2027, 1, 1, 0, 0, 0, 0, false, 0}, "a day"},
        {"2027-01-01T22:00", nullptr, {2027, 1, 1, 22, 0, 0, 0, false, 0}, "a time"},
        {"2027-01-01T22:00:07.25", nullptr, {2027, 1, 1, 22, 0, 7, 7.25, false, 0}, "seconds"},
        {"2027-01-01T22:00Z", nullptr, {2027, 1, 1, 22, 0, 0, 0, true, 0}, "Z"},
        {"2027-01-01T23:00+01:00", nullptr, {2027, 1, 1, 23, 0, 0, 0, true, 60}, "+HH:MM"},
        {"2027-01-01T23:00+0130", nullptr, {2027, 1, 1, 23, 0, 0, 0, true, 90}, "+HHMM"},
        {"2027-01-01T23:00-05", nullptr, {2027, 1, 1, 23, 0, 0, 0, true, -300}, "-HH"},
        {"2027-01-01T23:00:30.5-09:30",
         nullptr,
         {2027, 1, 1, 23, 0, 30, 30.5, true, -570},
         "seconds, then an offset"},
        {"2027-01-01T23:00+14:00",
         nullptr,
         {2027, 1, 1, 23, 0, 0, 0, true, 840},
         "+14:00, Kiribati"},
        {"2027-01-01T23:00-14:00", nullptr, {2027, 1, 1, 23, 0, 0, 0, true, -840}, "-14:00"},
        {"2027-01-01T23:00-00:00", nullptr, {2027, 1, 1, 23, 0, 0, 0, true, 0}, "-00:00 is UTC"},
        {"2016-12-31T23:59:60Z",
         nullptr,
         {2016, 12, 31, 23, 59, 60, 60, true, 0},
         "a 60th second is left to the scale"},
        {"2026-12-20T12:30:59.99999999999999999",
         nullptr,
         {2026, 12, 20, 12, 30, 59, 60.0, false, 0},
         "a fraction of nines rounds the seconds to 60, the minute's end"},
        {"-0044-03-15", nullptr, {-44, 3, 15, 0, 0, 0, 0, false, 0}, "a year BC"},
        {hundred.c_str(),
         nullptr,
         {2026, 12, 20, 12, 0, 0, 0.5555555555555556, false, 0},
         "100 bytes"},
        {hundred_one.c_str(), too_long, {}, "101 bytes"},
        {"2027-01-01T23:00+15:00", offset_range, {}, "beyond +14:00"},
        {"2027-01-01T23:00+14:01", offset_range, {}, "just beyond +14:00"},
        {"2027-01-01T23:00-14:30", offset_range, {}, "beyond -14:00"},
        {"2027-01-01T23:00+99", offset_range, {}, "+99"},
        {"2027-01-01T23:00+01:60", offset_minutes, {}, "minute 60 of an offset"},
        {"2027-01-01T23:00+0199", offset_minutes, {}, "and without a colon"},
        {"2027-02-30T23:00+15:00", malformed, {}, "no such day, whatever the offset"},
        {"2027-01-01Z", malformed, {}, "Z without a time"},
        {"2027-01-01+01:00", malformed, {}, "an offset without a time"},
        {"2027-01-01T22:00z", malformed, {}, "a lower-case z"},
        {"2027-01-01T22:00ZZ", malformed, {}, "Z twice"},
        {"2027-01-01T22:00+1", malformed, {}, "a one-digit offset"},
        {"2027-01-01T22:00+01:0", malformed, {}, "a one-digit offset minute"},
        {"2027-01-01T22:00+010", malformed, {}, "three offset digits"},
        {"2027-01-01T22:00+01:00Z", malformed, {}, "an offset and Z"},
        {"2027-01-01T22:00+01:00:00", malformed, {}, "offset seconds"},
        {"2027-01-01T22:00 +01:00", malformed, {}, "a blank before the offset"},
        {"2027-01-01T22:00++01", malformed, {}, "two signs"},
        {"2027-01-01T22:00:61", malformed, {}, "second 61"},
        {"2027-01-01T22:00:5", malformed, {}, "a one-digit second"},
        {"2027-01-01T22", malformed, {}, "an hour alone"},
        {"1234567-01-01", malformed, {}, "a seven-digit year"},
        {"99999999999999999999999-01-01", malformed, {}, "a year beyond any integer"},
        {"1e999", malformed, {}, "a Julian Day beyond a double"},
        {"NOW", malformed, {}, "now is lower case"},
        {"now ", malformed, {}, "and alone"},
        {"", malformed, {}, "nothing"},
    };
    for (const Case& c : cases) {
        // Cutting the text to 40 characters keeps the trace short for the rows of 100 and 101
        // bytes.
        SCOPED_TRACE(std::string(c.text).substr(0, 40) + ": " + c.why);
        DateText date = {};
        // A marker value, set so that a refused text can be seen to have left the caller's Julian
        // Day alone.
        date.julian_day = 123;
        const char* reason = orbpos::read_date_text(c.text, &date);
        ASSERT_EQ(reason_or_none(c.reason), reason_or_none(reason));
        if (reason != nullptr) {
            EXPECT_EQ(123, date.julian_day) << "left unset";
            continue;
        }
        // The form is settled before the fields are looked at, since they are what this table
        // expects only for a calendar date. A failed ASSERT leaves the whole test, so the rows
        // after it are not run.
        ASSERT_EQ(DateForm::calendar, date.form);
        const CalendarFields& f = date.fields;
        EXPECT_EQ(c.fields.year, f.year);
        EXPECT_EQ(c.fields.month, f.month);
        EXPECT_EQ(c.fields.day, f.day);
        EXPECT_EQ(c.fields.hour, f.hour);
        EXPECT_EQ(c.fields.minute, f.minute);
        EXPECT_EQ(c.fields.second, f.second);
        // No tolerance: eighty fives after the point must give the double nearest to that decimal,
        // 0.5555555555555556.
        EXPECT_EQ(c.fields.second_with_fraction, f.second_with_fraction);
        EXPECT_EQ(c.fields.utc, f.utc);
        EXPECT_EQ(c.fields.utc_offset_minutes, f.utc_offset_minutes);
    }
}

TEST(DateGrammar, OffsetsMoveTheTimeToUtcAcrossDaysMonthsAndYears) {
    struct Case {
        const char* text;
        int year, month, day, hour, minute; // UTC, by hand
        const char* why;
    };
    // UTC is the local time less the offset. For 00:30+01:00 that is 30 - 60 = -30 minutes, which
    // borrows a day and gives 23:30; for 20:00-05:00 it is 25:00, which carries into 01:00 of the
    // next day. Year 0 exists in this count, so the day before 0000-01-01 lies in year -1.
    const Case cases[] = {
        {"2027-01-01T23:00+01:00", 2027, 1, 1, 22, 0, "an hour east"},
        {"2027-01-01T00:30+01:00", 2026, 12, 31, 23, 30, "back into the old year"},
        {"2026-12-31T20:00-05:00", 2027, 1, 1, 1, 0, "forward into the new year"},
        {"2024-03-01T01:00+02:00", 2024, 2, 29, 23, 0, "back to a leap day"},
        {"2023-03-01T01:00+02:00", 2023, 2, 28, 23, 0, "back past a common February"},
        {"2026-02-28T22:00-02:30", 2026, 3, 1, 0, 30, "half an hour's offset, into March"},
        {"2026-06-30T23:45-14:00", 2026, 7, 1, 13, 45, "-14:00"},
        {"2026-07-01T00:15+14:00", 2026, 6, 30, 10, 15, "+14:00"},
        {"0000-01-01T00:00+00:01", -1, 12, 31, 23, 59, "into year -1"},
        {"2027-01-01T22:00Z", 2027, 1, 1, 22, 0, "Z moves nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        DateText date = {};
        ASSERT_EQ(nullptr, orbpos::read_date_text(c.text, &date));
        const CalendarFields utc = orbpos::utc_fields_of(date.fields);
        EXPECT_EQ(c.year, utc.year);
        EXPECT_EQ(c.month, utc.month);
        EXPECT_EQ(c.day, utc.day);
        EXPECT_EQ(c.hour, utc.hour);
        EXPECT_EQ(c.minute, utc.minute);
        // The offset must be cleared once it has been applied, or the result would still describe
        // a local time.
        EXPECT_EQ(0, utc.utc_offset_minutes);
        // Offsets are whole minutes, so the seconds pass through unchanged. A 60th second written
        // with an offset relies on this to reach the time scale intact.
        EXPECT_EQ(date.fields.second_with_fraction, utc.second_with_fraction);
    }
}

TEST(GregorianDays, AgreeWithErfasCalendarAndRoundTrip) {
    // Days from 1970-01-01 are the Julian Day of 0h less 2440587.5.
    constexpr int last_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Seven shares no factor with 400, and over a thousand years are sampled, so every place in
    // the Gregorian calendar's 400-year cycle is met, century years included. The loop starts at
    // -4799 because ERFA refuses earlier years.
    for (int year = -4799; year <= 3000; year += 7) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {1, 28, last_days[month - 1]}) {
                // The table of last days gives February 29, which common years skip here; their
                // February is still checked at its 1st and 28th.
                if (!orbpos::is_real_gregorian_date(year, month, day)) {
                    continue;
                }
                SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" +
                             std::to_string(day));
                // A Julian Day at 0h ends in .5, as does the epoch, so the difference is a whole
                // number of days without rounding and can be compared exactly.
                const double expected = erfa_midnight_jd(year, month, day) - 2440587.5;
                ASSERT_EQ(expected,
                          static_cast<double>(orbpos::days_of_gregorian_date(year, month, day)));
            }
        }
    }
    // This range reaches about 1.1 million years either side of 1970, far beyond ERFA's calendar,
    // so the two conversions are checked against each other. The stride shares no factor with the
    // 146097 days of a 400-year cycle, so no two of the samples fall on the same day of the cycle.
    for (long days = -400'000'000; days <= 400'000'000; days += 99'991) {
        long year = 0;
        int month = 0;
        int day = 0;
        orbpos::gregorian_date_of_days(days, &year, &month, &day);
        // The round trip alone is not enough: a date such as 30 February could still convert back
        // to the right count, so the date itself must be real first.
        ASSERT_TRUE(orbpos::is_real_gregorian_date(year, month, day)) << days;
        ASSERT_EQ(days, orbpos::days_of_gregorian_date(year, month, day)) << days;
    }
}

TEST(DateScale, JulianDaysInUtcAndTt) {
    // Quasi Julian Days by hand: 2027-01-01 0h is JD 2461406.5, 2016-12-31
    // 0h is 2457753.5 and that day counts 86401 s, the leap second last.
    struct Case {
        const char* text;
        TimeScale scale;
        bool valid;
        double expected_jd;
        const char* why;
    };
    // On a common day 23:59:60 is refused, yet 23:59:59 with a long run of nines is the next day's
    // start. Both have 60.0 as their seconds with fraction, and only the whole second, 60 against
    // 59, tells them apart. On the leap day 60.0 is instead 86400 s into a day of 86401 s.
    const Case cases[] = {
        {"2027-01-01T22:00Z", TimeScale::utc, true, 2461406.5 + 22.0 / 24, "Z"},
        {"2027-01-01T23:00+01:00", TimeScale::utc, true, 2461406.5 + 22.0 / 24, "22:00 UTC"},
        {"2027-01-02T08:00+10", TimeScale::utc, true, 2461406.5 + 22.0 / 24, "and from the east"},
        {"2027-01-01T12:00-10:00", TimeScale::utc, true, 2461406.5 + 22.0 / 24, "the west"},
        {"2016-12-31T23:59:60Z", TimeScale::utc, true, 2457753.5 + 86400.0 / 86401,
         "the leap second"},
        {"2017-01-01T00:59:60+01:00", TimeScale::utc, true, 2457753.5 + 86400.0 / 86401,
         "the leap second an hour east"},
        {"2017-01-01T00:59:60+02:00", TimeScale::utc, false, 0, "22:59:60 UTC is no time"},
        {"2016-12-31T23:59:59.99999999999999999", TimeScale::utc, true, 2457753.5 + 86400.0 / 86401,
         "rounding to 60 on the leap day: the leap second's start"},
        {"2016-12-31T23:59:60.99999999999999999", TimeScale::utc, true, 2457754.5,
         "and to 61: the next day's start"},
        {"2026-12-20T23:59:59.99999999999999999", TimeScale::utc, true, 2461395.5,
         "rounding to 60 on a common day: the next day's start"},
        {"2026-12-20T23:59:59.99999999999999999", TimeScale::tt, true, 2461395.5, "and in TT"},
        {"2026-12-20T23:59:60", TimeScale::utc, false, 0, "no leap second that day"},
        {"2016-12-31T23:59:60", TimeScale::tt, false, 0, "TT has none"},
        {"2016-12-31T23:58:60", TimeScale::utc, false, 0, "only in the day's last minute"},
        {"-4800-01-01", TimeScale::tt, false, 0, "before ERFA's calendar"},
        {"-4799-01-01", TimeScale::tt, true, erfa_midnight_jd(-4799, 1, 1), "its first year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        DateText date = {};
        // Every row must pass the grammar, the invalid ones too: whether a 60th second exists, or
        // a year is within ERFA's calendar, is decided only by the conversion below.
        ASSERT_EQ(nullptr, orbpos::read_date_text(c.text, &date));
        double jd1 = 0;
        double jd2 = 0;
        // The offset comes off before the scale judges the time: 00:59:60+01:00 becomes 23:59:60
        // on 2016-12-31, a real leap second, while +02:00 gives 22:59:60, which is refused. The TT
        // rows have no zone, so for them this step changes nothing.
        const bool valid =
            orbpos::julian_day_in_scale(orbpos::utc_fields_of(date.fields), c.scale, &jd1, &jd2);
        ASSERT_EQ(c.valid, valid);
        if (valid) {
            // Only the sum of the two parts is fixed here, not how the day is split between them.
            EXPECT_EQ(c.expected_jd, jd1 + jd2);
        }
    }
}

TEST(DateScale, TtDatesRefuseZonesAndTakeNowInTt) {
    struct Case {
        const char* text;
        const char* reason;
        double expected_jd;
        const char* why;
    };
    // The last two rows show which check speaks. An offset of 15:00 gets the grammar's range
    // reason, not the one for zones in TT. The 60th second, which the grammar accepts by itself,
    // is reported as malformed once the date is read as TT.
    const Case cases[] = {
        {"2027-01-01T22:00", nullptr, 2461406.5 + 22.0 / 24, "a plain time by the formula"},
        {"2461407", nullptr, 2461407, "a Julian Day"},
        {"2027-01-01T22:00Z", orbpos::zone_in_tt_reason, 0, "Z"},
        {"2027-01-01T23:00+01:00", orbpos::zone_in_tt_reason, 0, "an offset"},
        {"2027-01-01T23:00+15:00", offset_range, 0, "an offset beyond 14 hours"},
        {"2016-12-31T23:59:60", malformed, 0, "no 60th second in TT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        double jd = 0;
        const char* reason = orbpos::read_tt_date_text(c.text, &jd);
        ASSERT_EQ(reason_or_none(c.reason), reason_or_none(reason));
        if (reason == nullptr) {
            EXPECT_EQ(c.expected_jd, jd);
        }
    }
}

// The clock's JD, UTC: POSIX time counts 86400 s a day from JD 2440587.5.
// The clock the program reads (std::time's coarse one may lag it by a few
// milliseconds across a second's turn).
double clock_jd() {
    const double seconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return 2440587.5 + seconds / 86400;
}

// The clock is read before and after both conversions of now, and each result must fall between
// the two readings. The order of these calls is therefore part of the test: moving a reading
// inward would let a correct result fall outside the bounds.
TEST(DateScale, NowIsTheClocksUtcAndItsTt) {
    // A Julian Day here resolves 40 us: a millisecond's margin keeps an
    // instant just after the clock's second from rounding below it.
    const double before = clock_jd() - 1e-3 / 86400;
    DateText date = {};
    ASSERT_EQ(nullptr, orbpos::read_date_text("now", &date));
    double utc1 = 0;
    double utc2 = 0;
    // The fields go in without utc_fields_of, which is sound because now is given in UTC with a
    // zero offset, as checked below.
    ASSERT_TRUE(orbpos::julian_day_in_scale(date.fields, TimeScale::utc, &utc1, &utc2));
    double tt = 0;
    ASSERT_EQ(nullptr, orbpos::read_tt_date_text("now", &tt));
    const double after = clock_jd() + 1e-3 / 86400;
    EXPECT_EQ(DateForm::now, date.form);
    EXPECT_TRUE(date.fields.utc);
    EXPECT_EQ(0, date.fields.utc_offset_minutes);
    EXPECT_GE(utc1 + utc2, before);
    EXPECT_LE(utc1 + utc2, after);
    // TT - UTC = TAI - UTC + 32.184 s, and TAI - UTC has been 37 s since
    // 2017-01-01 (IERS Bulletin C).
    const double tt_minus_utc_days = (37 + 32.184) / 86400;
    // Both bounds move by the same amount, so a TT result that was left in UTC would fall about 69
    // s below the lower one.
    EXPECT_GE(tt, before + tt_minus_utc_days);
    EXPECT_LE(tt, after + tt_minus_utc_days);
}

} // namespace
