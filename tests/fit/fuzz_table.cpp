// Fuzz target: a table as orbpos-fit reads it, and a fit of a small one.
//
// Whatever the bytes, the table is read or refused; a table that passes the
// checks, if small, is fitted (degree 1), and a fit that ends as a file has
// finite values and an ellipse at every row: 0 <= e < 1 and a > 0.
#include "fit/element_fit.hpp"
#include "fit/ephemeris_table.hpp"
#include "orbit/position.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t most_rows_fitted = 24; // a fit's time bounds the rows tried

bool finite_values(const orbpos::ElementSet& set) {
    double values[25];
    static_assert(sizeof values == sizeof set);
    std::memcpy(values, &set, sizeof values);
    for (const double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::FILE* input = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (input == nullptr) {
        return 0;
    }
    std::vector<orbpos::EphemerisRow> rows;
    orbpos::NamedInput named;
    orbpos::attach_named_input(input, "fuzz", &named);
    const bool read = orbpos::read_ephemeris_table(named, &rows).empty();
    orbpos::close_named_input(named);
    (void)std::fclose(input);
    if (!read || !orbpos::check_table_rows(rows).empty() || rows.size() > most_rows_fitted) {
        return 0;
    }
    const orbpos::ElementFit fit = orbpos::fit_elements(rows, 1, rows[rows.size() / 2].julian_day);
    if (!fit.problem.empty()) {
        return 0;
    }
    if (!finite_values(fit.elements)) {
        std::abort();
    }
    for (const orbpos::EphemerisRow& row : rows) {
        const double t = (row.julian_day - fit.elements.epoch) / orbpos::julian_century_days;
        const double e = orbpos::element_at(fit.elements.eccentricity, t);
        const double a = orbpos::element_at(fit.elements.semi_major_axis, t);
        if (!(e >= 0 && e < 1 && a > 0)) {
            std::abort();
        }
    }
    return 0;
}
