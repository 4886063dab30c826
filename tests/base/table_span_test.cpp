// The dates of a table: the rows of a span.
#include "base/table_span.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using orbpos::SpanCheck;
using orbpos::TableSpan;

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
        // 10^8 x 0.1 (0.1000000000000000055511 as a double) is 1e7 plus
        // 5.6e-10, which rounds to the double 1e7: row 10^8 is the end, one
        // row past the most, where the quotient in extended precision falls
        // just below 10^8.
        {0, 1e7, 0.1, SpanCheck::too_many_rows, 0, "one row too many, by rounding"},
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

// One row needs no step; otherwise each row's JD must differ from the one
// before.  Around JD 2451545 (in [2^21, 2^22)) doubles are 2^-31 days apart,
// and just below 2^21 they are 2^-32 apart.
TEST(TableSpan, StepsAndTheResolutionOfTheDates) {
    const double jd = 2451545;
    const double spacing = std::ldexp(1.0, -31);
    const double power = std::ldexp(1.0, 21); // 2097152
    struct Case {
        double start, end, step;
        SpanCheck check;
        std::int64_t rows;
        const char* why;
    };
    const Case cases[] = {
        {jd, jd, 1e-300, SpanCheck::valid, 1, "start = end: one row for a tiny step"},
        {jd, jd, 0, SpanCheck::valid, 1, "start = end: a zero step"},
        {jd, jd, 1e308, SpanCheck::valid, 1, "start = end: a huge step"},
        {jd, jd, -1, SpanCheck::valid, 1, "start = end: a negative step"},
        {jd, jd + 1000 * spacing, spacing / 2, SpanCheck::step_below_resolution, 0,
         "half the spacing of the dates"},
        {jd, jd + 0.001, 1e-10, SpanCheck::step_below_resolution, 0, "1e-10 days at JD 2451545"},
        {jd, jd + 1, 1e-300, SpanCheck::too_many_rows, 0, "more rows than a table may have"},
        {-jd - 1000 * spacing, -jd, spacing / 2, SpanCheck::step_below_resolution, 0,
         "negative dates, the larger magnitude at the start"},
        {power - 0.01, power + 0.01, 3e-10, SpanCheck::step_below_resolution, 0,
         "3e-10 days resolves the start (2^-32 apart) but not the end (2^-31 apart)"},
        {jd, jd + 1000 * spacing, spacing, SpanCheck::valid, 1001,
         "one spacing: the rows are consecutive doubles"},
        {jd, jd + spacing, 0.9 * spacing, SpanCheck::valid, 2,
         "below the spacing, but the two rows differ"},
        {power - spacing / 2, power + 100 * spacing, spacing, SpanCheck::step_below_resolution, 0,
         "ties: 2^21 + (k - 1/2) 2^-31 rounds to even, so rows 2 and 3 coincide"},
        {power - spacing / 2, power + 100 * spacing, 2 * spacing, SpanCheck::valid, 51,
         "the same ties two spacings apart round to distinct doubles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TableSpan span = {};
        EXPECT_EQ(c.check, orbpos::make_table_span(c.start, c.end, c.step, &span));
        if (c.check == SpanCheck::valid) {
            EXPECT_EQ(c.rows, span.rows);
            EXPECT_EQ(c.start, orbpos::table_row_jd(span, 0));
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
