// The dates of a span: START + k STEP for k = 0, 1, ... while <= END, for
// the commands that compute rows over a span (orbpos-table, orbpos-sky).
#pragma once

#include <cstdint>

namespace orbpos {

// The most rows one table may have.
inline constexpr std::int64_t most_table_rows = 100'000'000;

struct TableSpan {
    double start_jd;   // Julian Day of row 0, days
    double step_days;  // days between rows, positive where there are two or more
    std::int64_t rows; // number of rows, 1 to most_table_rows
};

enum class SpanCheck {
    valid,
    end_before_start,
    step_not_positive,
    too_many_rows,
    step_below_resolution
};

// The span from START to END by STEP, all in days, filled in *span when valid.
//   START = END          one row, whatever the step
//   otherwise            STEP must be positive and finite, the rows at most
//                        most_table_rows, and each row's JD must differ from
//                        the one before (step_below_resolution): a STEP at
//                        least twice the spacing of doubles at the span's
//                        end of larger magnitude is, a smaller one is tried
//                        row by row from that end.
SpanCheck make_table_span(double start_jd, double end_jd, double step_days, TableSpan* span);

// The Julian Day of row k: START + k STEP, by one multiplication and one
// addition in extended precision rounded once, so no error accumulates.
double table_row_jd(const TableSpan& span, std::int64_t row);

} // namespace orbpos
