// The dates of a span: START + k STEP for k = 0, 1, ... while <= END, for
// the commands that compute rows over a span (orbpos-table, orbpos-sky).
#pragma once

#include <cstdint>

namespace orbpos {

// The most rows one table may have.
inline constexpr std::int64_t most_table_rows = 100'000'000;

struct TableSpan {
    double start_jd;   // Julian Day of row 0, days
    double step_days;  // days between rows, positive
    std::int64_t rows; // number of rows, 1 to most_table_rows
};

enum class SpanCheck { valid, end_before_start, step_not_positive, too_many_rows };

// The span from START to END by STEP, all in days, filled in *span when valid.
SpanCheck make_table_span(double start_jd, double end_jd, double step_days, TableSpan* span);

// The Julian Day of row k: START + k STEP, by one multiplication and one
// addition in extended precision rounded once, so no error accumulates.
double table_row_jd(const TableSpan& span, std::int64_t row);

} // namespace orbpos
