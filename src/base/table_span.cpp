#include "base/table_span.hpp"

#include "base/extended.hpp"

#include <cmath>

namespace orbpos {
namespace {

// The JD that row k would have, beyond the span's row count too.
double jd_of(double start_jd, double step_days, std::int64_t row) {
    return to_double(to_extended(start_jd) +
                     static_cast<long double>(row) * to_extended(step_days));
}

} // namespace

SpanCheck make_table_span(double start_jd, double end_jd, double step_days, TableSpan* span) {
    if (!(step_days > 0) || !std::isfinite(step_days)) {
        return SpanCheck::step_not_positive;
    }
    if (!(end_jd >= start_jd)) {
        return SpanCheck::end_before_start;
    }
    // The quotient is close to the last row's k; the rows are then counted
    // by the rule itself, START + k STEP <= END.
    const long double quotient =
        (to_extended(end_jd) - to_extended(start_jd)) / to_extended(step_days);
    if (!(quotient < static_cast<long double>(most_table_rows))) {
        return SpanCheck::too_many_rows;
    }
    auto last = static_cast<std::int64_t>(floorl(quotient));
    while (last > 0 && jd_of(start_jd, step_days, last) > end_jd) {
        --last;
    }
    while (last + 1 < most_table_rows && jd_of(start_jd, step_days, last + 1) <= end_jd) {
        ++last;
    }
    *span = TableSpan{start_jd, step_days, last + 1};
    return SpanCheck::valid;
}

double table_row_jd(const TableSpan& span, std::int64_t row) {
    return jd_of(span.start_jd, span.step_days, row);
}

} // namespace orbpos
