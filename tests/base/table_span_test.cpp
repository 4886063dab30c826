// The dates of a table: the date arguments and the rows of a span.
#include "base/table_span.hpp"
#include "table/table_date.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using orbpos::SpanCheck;
using orbpos::TableSpan;

TEST(TableDate, JulianDaysAndCalendarDates) {
    // Expected Julian Days by hand: J2000.0 is 2000-01-01 12:00, MJD 0 is
    // 1858-11-17 0h, and 2026-12-20 0h is JD 2461394.5.
    struct Case {
        const char* text;
        double expected_jd;
        const char* why;
    };
    const Case cases[] = {
        {"2451545", 2451545.0, "a plain Julian Day"},
        {"2451545.25", 2451545.25, "with a fraction"},
        {"2.4515455e6", 2451545.5, "with an exponent"},
        {"-1000.5", -1000.5, "a negative Julian Day"},
        {"2000-01-01T12:00", 2451545.0, "J2000.0"},
        {"1858-11-17", 2400000.5, "the zero of the Modified Julian Day"},
        {"2026-12-20", 2461394.5, "midnight"},
        {"2026-12-20T18:00:00", 2461395.25, "hours, minutes and seconds"},
        {"2000-02-29", 2451603.5, "a Gregorian leap day"},
        {"2026-03-01", 2461100.5, "March is not shifted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        double jd = 0;
        ASSERT_TRUE(orbpos::parse_table_date(c.text, &jd)) << c.text;
        EXPECT_EQ(c.expected_jd, jd) << c.text;
    }
    double jd = 0;
    ASSERT_TRUE(orbpos::parse_table_date("2000-01-01T12:00:30", &jd));
    EXPECT_NEAR(2451545.0 + 30.0 / 86400, jd, 1e-9) << "seconds are the day's fraction";
}

TEST(TableDate, TextsThatAreNoDate) {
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
    };
    for (const char* text : texts) {
        double jd = 123;
        EXPECT_FALSE(orbpos::parse_table_date(text, &jd)) << "'" << text << "'";
        EXPECT_EQ(123, jd) << "left unset";
    }
}

TEST(TableSpan, RowsFromStartToEnd) {
    struct Case {
        double start, end, step;
        SpanCheck check;
        std::int64_t rows;
        const char* why;
    };
    const Case cases[] = {
        {0, 10, 1, SpanCheck::valid, 11, "both ends are rows"},
        {5, 5, 1, SpanCheck::valid, 1, "start = end is one row"},
        {0, 0.95, 0.1, SpanCheck::valid, 10, "0.9 is the last row not beyond the end"},
        {0, 1, 0.1, SpanCheck::valid, 11, "10 x 0.1 rounds to 1, which is not beyond the end"},
        {0, 99'999'999, 1, SpanCheck::valid, 100'000'000, "the most rows"},
        {0, 100'000'000, 1, SpanCheck::too_many_rows, 0, "one row too many"},
        {-1e308, 1e308, 1, SpanCheck::too_many_rows, 0, "a span beyond the range of a double"},
        {1, 0, 1, SpanCheck::end_before_start, 0, "the end before the start"},
        {0, 1, 0, SpanCheck::step_not_positive, 0, "a zero step"},
        {0, 1, -1, SpanCheck::step_not_positive, 0, "a negative step"},
        {0, 1, INFINITY, SpanCheck::step_not_positive, 0, "an infinite step"},
        {0, 1, NAN, SpanCheck::step_not_positive, 0, "an undefined step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TableSpan span = {};
        EXPECT_EQ(c.check, orbpos::make_table_span(c.start, c.end, c.step, &span));
        if (c.check == SpanCheck::valid) {
            EXPECT_EQ(c.rows, span.rows);
        }
    }
}

TEST(TableSpan, NoDriftOverAMillionSteps) {
    const TableSpan span = {2451545.0, 0.1, 1'000'001};
    // 2451545 + 1e6 x 0.1 is 2551545 exactly, and the double nearest to it.
    EXPECT_EQ(2551545.0, orbpos::table_row_jd(span, 1'000'000));
    EXPECT_EQ(2451545.1, orbpos::table_row_jd(span, 1));
    // What repeated addition would give instead: off by many units in the last place.
    double added = 2451545.0;
    for (int k = 0; k < 1'000'000; ++k) {
        added += 0.1;
    }
    EXPECT_GT(std::fabs(added - 2551545.0), 1e-6);
}

} // namespace
