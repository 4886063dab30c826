// The dates of the companion commands' arguments, and the days of the
// Gregorian calendar.
#include "base/date_text.hpp"
#include "base/gregorian_date.hpp"

#include <gtest/gtest.h>

namespace {

// Feeds texts to parse_date_text and checks both its answer and the Julian Day it stores, then
// checks is_real_gregorian_date on its own with numeric dates. Accepted texts must give the
// expected day, and refused ones must leave the caller's variable as it was.
TEST(DateText, JulianDaysAndCalendarDates) {
    // Expected Julian Days by hand: J2000.0 is 2000-01-01 12:00, MJD 0 is
    // 1858-11-17 0h, and 2026-12-20 0h is JD 2461394.5.
    struct Case {
        const char* text;
        double expected_jd;
        const char* why;
    };
    // A time adds its fraction of a day to midnight: 2026-12-20T18:00:00 is 2461394.5 + 18/24 =
    // 2461395.25. Years are counted with a year 0, which is 1 BC, so -4713 is 4714 BC.
    const Case cases[] = {
        {"2451545", 2451545.0, "a plain Julian Day"},
        {"2451545.25", 2451545.25, "with a fraction"},
        {"2.4515455e6", 2451545.5, "with an exponent"},
        {"24515455e-1", 2451545.5, "with a negative exponent"},
        {"-2.5E-1", -0.25, "negative, with a negative exponent"},
        {"-1000.5", -1000.5, "a negative Julian Day"},
        {"2000-01-01T12:00", 2451545.0, "J2000.0"},
        {"1858-11-17", 2400000.5, "the zero of the Modified Julian Day"},
        {"2026-12-20", 2461394.5, "midnight"},
        {"2026-12-20T18:00:00", 2461395.25, "hours, minutes and seconds"},
        {"2000-02-29", 2451603.5, "a Gregorian leap day"},
        {"2026-03-01", 2461100.5, "March is not shifted"},
        {"2000-01-01T12:00:00.000", 2451545.0, "a fraction of zero"},
        {"1999-12-31T23:59:59.99999999999999999999", 2451544.5,
         "a second below 60 that rounds to 60 is the next day's midnight, not an error"},
        {"-4713-11-24T12:00", 0.0,
         "the zero of the Julian Day: 24 November 4714 BC, proleptic Gregorian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        double jd = 0;
        ASSERT_TRUE(orbpos::parse_date_text(c.text, &jd)) << c.text;
        // Exact equality is fair here because the expected days are whole multiples of a quarter,
        // which a double holds without rounding.
        EXPECT_EQ(c.expected_jd, jd) << c.text;
    }
    double jd = 0;
    ASSERT_TRUE(orbpos::parse_date_text("2000-01-01T12:00:30", &jd));
    // 30/86400 has no exact binary form, so a tolerance is needed. Doubles near 2451545 are 2^-31,
    // about 4.7e-10 days, apart, so 1e-9 allows about two spacings, or some 86 microseconds.
    EXPECT_NEAR(2451545.0 + 30.0 / 86400, jd, 1e-9) << "seconds are the day's fraction";
    ASSERT_TRUE(orbpos::parse_date_text("2000-01-01T12:00:30.25", &jd));
    EXPECT_NEAR(2451545.0 + 30.25 / 86400, jd, 1e-9) << "and so is their fraction";
    ASSERT_TRUE(orbpos::parse_date_text("2000-01-01T12:00:00.5", &jd));
    EXPECT_NEAR(2451545.0 + 0.5 / 86400, jd, 1e-9) << "half a second";
}

TEST(DateText, TextsThatAreNoDate) {
    // Many of these are one step away from an accepted text. A second of 60.0 is refused although
    // 59.99999999999999999999, which rounds to the same double, is accepted above, so the rounded
    // value alone cannot decide.
    const char* const texts[] = {
        "",
        "x",
        "2451545x",
        "+2451545",
        "inf",
        "nan",
        "1e400",
        "2026-13-01",
        "2026-00-10",
        "2026-02-29",
        "1900-02-29",
        "2026-04-31",
        "2026-1-01",
        "2026-12-20T24:00",
        "2026-12-20T12:60",
        "2026-12-20T12",
        "2026-12-20 ",
        "2026-12-20T12:00:60",
        "2026/12/20",
        "1234567-01-01",
        "2026-12-20T12:00:59.",
        "2026-12-20T12:00:.5",
        "2026-12-20T12:00:5.5",
        "2026-12-20T12:00:59.5x",
        "2026-12-20T12:00:59.5e1",
        "2026-12-20T12:00:59.-5",
        "2026-12-20T12:00:60.0",
        "2026-12-20T12:00.5",
        "2026-12-20T12.5:00",
    };
    for (const char* text : texts) {
        // A marker value: if a refused text stored even a partial result, the comparison with 123
        // would show it.
        double jd = 123;
        EXPECT_FALSE(orbpos::parse_date_text(text, &jd)) << "'" << text << "'";
        EXPECT_EQ(123, jd) << "left unset";
    }
}

TEST(GregorianDate, RealDaysAndOthers) {
    struct Case {
        long year;
        int month;
        int day;
        bool real;
        const char* why;
    };
    // The leap-year rule must hold below zero too. In C++ a remainder takes the sign of the
    // dividend, so -4 % 4 is 0 but -1 % 4 is -1; -100 divides by 100 and not by 400, so it has no
    // 29 February.
    const Case cases[] = {
        {2024, 2, 29, true, "divisible by 4"},
        {2026, 2, 29, false, "not divisible by 4"},
        {1900, 2, 29, false, "divisible by 100 but not 400"},
        {2000, 2, 29, true, "divisible by 400"},
        {0, 2, 29, true, "year 0 (1 BC) is a leap year"},
        {-4, 2, 29, true, "a negative leap year"},
        {-100, 2, 29, false, "a negative century year"},
        {-1, 2, 29, false, "a negative common year"},
        {2026, 4, 30, true, "April's last day"},
        {2026, 4, 31, false, "April has 30 days"},
        {2026, 12, 31, true, "December's last day"},
        {2026, 1, 0, false, "no day 0"},
        {2026, 0, 1, false, "no month 0"},
        {2026, 13, 1, false, "no month 13"},
        {2026, -1, 1, false, "no negative month"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.real, orbpos::is_real_gregorian_date(c.year, c.month, c.day));
    }
}

} // namespace
