#include "survey/block_rows.hpp"

#include "astrometry/sky_place.hpp"
#include "base/constants.hpp"
#include "base/named_input.hpp"
#include "catalogue/orbit_kind.hpp"
#include "survey/catalogue_body.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

void refuse(ChunkResult& result, long index, const char* reason) {
    result.refusals.push_back(RefusedLine{index, result.reasons_text.size()});
    result.reasons_text.insert(result.reasons_text.end(), reason, reason + std::strlen(reason) + 1);
}

// Whether a designation names the body: it has a letter or a digit.
bool names_a_body(const char* readable) {
    for (const char* c = readable; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
            return true;
        }
    }
    return false;
}

// The designation as a column: a tab or control byte would split or break
// the row, so it is shown as '?', as orbpos-import shows such bytes.
char* put_designation(const char* readable, char* text) {
    for (const char* c = readable; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        *text++ = byte < 0x20 || byte == 0x7f ? '?' : *c;
    }
    return text;
}

bool finite_place(const SkyPlace& place) {
    const double values[] = {
        place.ra_deg,         place.dec_deg,   place.delta_au,           place.r_au,
        place.elongation_deg, place.phase_deg, place.ra_rate_arcsec_min, place.dec_rate_arcsec_min,
        place.light_time_min};
    for (const double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return !place.has_magnitude || std::isfinite(place.magnitude);
}

// The days either side of its epoch within which a line's elements are good,
// as orbpos-import's element file of the line says it.  orbpos-import
// writes no file for an open orbit; such a comet is given the window of a
// comet, or of a distant body from 5.5 au, by its distance at the epoch.
double good_window_days(const MpcOrbit& orbit, const CatalogueBody& body) {
    if (!orbit.comet || orbit.eccentricity < 1) {
        return validity_window_days(orbit_kind(orbit));
    }
    constexpr double distant_au = 5.5;
    double at_epoch[3];
    const bool finite = universal_position(body.orbit, orbit.epoch_jd, at_epoch, nullptr);
    const double r = std::hypot(at_epoch[0], at_epoch[1], at_epoch[2]);
    return validity_window_days(finite && r >= distant_au ? OrbitKind::distant : OrbitKind::comet);
}

// Counts a body whose elements are used outside the span they are good for,
// and words the first such, as the single-file mode's warning does.
void note_stale(const CatalogueSky& sky, const MpcOrbit& orbit, const CatalogueBody& body,
                long line, ChunkResult& result) {
    const double window = good_window_days(orbit, body);
    if (!(std::fabs(sky.now.tt_jd - orbit.epoch_jd) > window)) {
        return;
    }
    if (result.stale++ > 0) {
        return;
    }
    char from[32];
    char to[32];
    char jd[32];
    *put_shortest(orbit.epoch_jd - window, from) = '\0';
    *put_shortest(orbit.epoch_jd + window, to) = '\0';
    *put_shortest(sky.now.tt_jd, jd) = '\0';
    result.first_stale_index = line;
    char designation[sizeof MpcOrbit::readable];
    *put_designation(orbit.readable, designation) = '\0';
    (void)std::snprintf(result.first_stale, sizeof result.first_stale,
                        "%s is good for %s-%s; JD %s lies outside it", designation, from, to, jd);
}

bool kept(const CatalogueRequest& request, const SkyPlace& place) {
    if (request.has_field && !within_field(request.field, place.ra_deg, place.dec_deg)) {
        return false;
    }
    return !request.has_limit ||
           (place.has_magnitude && place.magnitude <= request.magnitude_limit);
}

// Only a place a row is kept for is carried to its phase angle, motion and
// elongation: most bodies of a query stop at their direction and magnitude.
bool keeps_place(const void* request, const SkyPlace& place) {
    return kept(*static_cast<const CatalogueRequest*>(request), place);
}

// One line: skipped, refused, or an orbit computed and perhaps a row.
void compute_line(const CatalogueSky& sky, const char* text, std::size_t length,
                  LineProblem problem, long line, ChunkResult& result) {
    if (problem == LineProblem::too_long) {
        refuse(result, line, line_too_long_reason);
        return;
    }
    if (problem == LineProblem::nul_byte) {
        refuse(result, line, input_line_problem(InputLine::nul_byte));
        return;
    }
    const MpcLineKind kind = mpc_line_kind(text, length);
    if (kind == MpcLineKind::blank) {
        return;
    }
    if (kind != MpcLineKind::minor_planet && kind != MpcLineKind::comet) {
        refuse(result, line, "not an orbit line of either Minor Planet Center format");
        return;
    }
    ++result.orbit_lines;
    MpcOrbit orbit;
    const char* reason = read_mpc_orbit_of_shape(text, length, kind, OrbitShapes::any, &orbit);
    if (reason != nullptr) {
        refuse(result, line, reason);
        return;
    }
    if (!names_a_body(orbit.readable)) {
        refuse(result, line, nameless_body_reason);
        return;
    }
    CatalogueBody body = {};
    if (!catalogue_body_of(orbit, &body)) {
        refuse(result, line, "the orbit's values make no orbit");
        return;
    }
    const PlaceFilter filter = {keeps_place, sky.request};
    const SkyPlace place =
        place_body(sky.now, sky.minute_later, catalogue_body_position, &body, body.magnitude,
                   nullptr, catalogue_body_motion,
                   sky.request->has_field || sky.request->has_limit ? &filter : nullptr);
    if (!place.light_time_settled) {
        refuse(result, line, light_time_unsettled_reason);
        return;
    }
    if (!finite_place(place)) {
        refuse(result, line, "the body's place at the date is not a finite number");
        return;
    }
    if (within_the_earth(place)) {
        char reason[128];
        within_the_earth_reason(place, reason, sizeof reason);
        refuse(result, line, reason);
        return;
    }
    ++result.bodies;
    note_stale(sky, orbit, body, line, result);
    if (place.left_out || !kept(*sky.request, place)) {
        return;
    }
    if (result.rows_text.size() < result.rows_used + catalogue_row_bytes_max) {
        result.rows_text.resize(result.rows_used + catalogue_row_bytes_max + block_bytes / 4);
    }
    char* row = result.rows_text.data() + result.rows_used;
    char* end = put_designation(orbit.readable, row);
    *end++ = '\t';
    std::memcpy(end, sky.date_text, sky.date_bytes);
    end += sky.date_bytes;
    end += format_sky_place(sky.format, place, end);
    result.rows_used += static_cast<std::size_t>(end - row);
    ++result.rows;
    result.row_marks.push_back(
        RowMark{line + 1, result.orbit_lines, result.bodies, result.stale, result.refusals.size()});
}

} // namespace

void compute_block(const CatalogueSky& sky, const TextBlock& block, bool first,
                   ChunkResult& result) {
    result.lines = 0;
    result.orbit_lines = 0;
    result.bodies = 0;
    result.rows = 0;
    result.rows_used = 0;
    result.row_marks.clear();
    result.refusals.clear();
    result.reasons_text.clear();
    result.stale = 0;
    result.first_stale_index = -1;
    HeaderMarks marks;
    if (first) {
        mark_header(block, &marks);
    }
    LineCursor cursor = first_line(block);
    const char* text = nullptr;
    std::size_t length = 0;
    LineProblem problem = LineProblem::none;
    for (long i = 0; next_line(cursor, &text, &length, &problem); ++i) {
        ++result.lines;
        if (first && i < header_marks_lines && marks.header[i]) {
            continue;
        }
        compute_line(sky, text, length, problem, i, result);
    }
}

} // namespace orbpos
