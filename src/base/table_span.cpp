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

// The spacing of doubles just below magnitude, the widest within [-magnitude, magnitude].
double spacing_below(double magnitude) {
    return magnitude - std::nextafter(magnitude, 0.0);
}

// Whether two neighbouring rows of the span have the same JD.  The rows of
// larger magnitude lie where doubles are spaced widest, so they are tried
// first: a step that fails, fails there within a few rows.
bool rows_coincide(double start_jd, double step_days, std::int64_t rows, bool from_the_end) {
    double previous_jd = jd_of(start_jd, step_days, from_the_end ? rows - 1 : 0);
    for (std::int64_t i = 1; i < rows; ++i) {
        const double jd = jd_of(start_jd, step_days, from_the_end ? rows - 1 - i : i);
        if (jd == previous_jd) {
            return true;
        }
        previous_jd = jd;
    }
    return false;
}

// Two rows one STEP apart differ when STEP is at least twice the widest
// spacing of doubles in the span: the extended sums are within 1/256 of a
// spacing of the true ones, so they fall into different doubles.  Below
// that, the rows themselves are compared.
bool step_resolves(double start_jd, double end_jd, double step_days, std::int64_t rows) {
    const double start_magnitude = std::fabs(start_jd);
    const double end_magnitude = std::fabs(end_jd);
    const double spacing = spacing_below(std::fmax(start_magnitude, end_magnitude));
    if (step_days >= 2 * spacing) {
        return true;
    }
    return !rows_coincide(start_jd, step_days, rows, end_magnitude >= start_magnitude);
}

} // namespace

SpanCheck make_table_span(double start_jd, double end_jd, double step_days, TableSpan* span) {
    if (start_jd == end_jd && std::isfinite(start_jd)) {
        // One row needs no step: START + 0 STEP is START for any finite one.
        *span = TableSpan{start_jd, std::isfinite(step_days) ? step_days : 0.0, 1};
        return SpanCheck::valid;
    }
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
    // The quotient may fall just short of the rows the rule counts: a row
    // past the most is refused, never left out.
    if (last + 1 == most_table_rows && jd_of(start_jd, step_days, most_table_rows) <= end_jd) {
        return SpanCheck::too_many_rows;
    }
    if (!step_resolves(start_jd, end_jd, step_days, last + 1)) {
        return SpanCheck::step_below_resolution;
    }
    *span = TableSpan{start_jd, step_days, last + 1};
    return SpanCheck::valid;
}

double table_row_jd(const TableSpan& span, std::int64_t row) {
    return jd_of(span.start_jd, span.step_days, row);
}

} // namespace orbpos
