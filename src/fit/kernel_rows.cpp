/*
 * Takes one body's heliocentric ecliptic positions from a planetary kernel, one row for each date
 * of a span. A body's name is first matched to its NAIF id, which the reading then uses. Coverage
 * is tested before the caller's rows are cleared; after that each state is read, scaled to au and
 * rotated.
 */
#include "fit/kernel_rows.hpp"

#include "base/constants.hpp"

#include <erfa.h>

#include <cstring>

namespace orbpos {
namespace {

struct KernelBody {
    const char* name;
    int naif_id;
};

constexpr KernelBody kernel_bodies[] = {
    {"mercury", 1}, {"venus", 2},  {"emb", 3},     {"mars", 4},  {"jupiter", 5},
    {"saturn", 6},  {"uranus", 7}, {"neptune", 8}, {"pluto", 9},
};

} // namespace

int kernel_body_id(const char* name) {
    for (const KernelBody& body : kernel_bodies) {
        if (std::strcmp(name, body.name) == 0) {
            return body.naif_id;
        }
    }
    // No entry has id 0, so it can stand for an unknown name.
    return 0;
}

std::string read_kernel_rows(SpkKernel* kernel, int body_id, const TableSpan& span,
                             std::vector<EphemerisRow>* rows) {
    const double first_jd = table_row_jd(span, 0);
    // The span needs at least one row: with none, this would ask for row -1.
    const double last_jd = table_row_jd(span, span.rows - 1);
    if (!spk_covers(*kernel, body_id, kernel_sun_id, first_jd, last_jd)) {
        return "the kernel does not cover the body relative to the Sun over the whole span";
    }
    double to_ecliptic[3][3];
    equator_to_ecliptic(to_ecliptic);
    rows->clear();
    rows->reserve(static_cast<std::size_t>(span.rows));
    for (std::int64_t k = 0; k < span.rows; ++k) {
        EphemerisRow row = {table_row_jd(span, k), {}};
        SpkState state = {};
        std::string error;
        if (!spk_state(kernel, body_id, kernel_sun_id, row.julian_day, 0.0, &state, &error)) {
            // Rows of the earlier dates stay in *rows, so only an empty string means a full set.
            return error;
        }
        double equatorial_au[3];
        for (int i = 0; i < 3; ++i) {
            equatorial_au[i] = state.position_km[i] / km_per_au;
        }
        eraRxp(to_ecliptic, equatorial_au, row.xyz_au);
        rows->push_back(row);
    }
    return {};
}

} // namespace orbpos
