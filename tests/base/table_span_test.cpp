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
