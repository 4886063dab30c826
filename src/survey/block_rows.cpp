#include "survey/block_rows.hpp"

#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_place.hpp"
#include "base/constants.hpp"
#include "base/named_input.hpp"
#include "catalogue/orbit_kind.hpp"
#include "propagate/perturbers.hpp"
#include "survey/catalogue_body.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <erfa.h>
#include <limits>
#include <string>

namespace orbpos {
namespace {

void refuse(ChunkResult& result, long index, const char* reason) {
    result.refusals.push_back(RefusedLine{index, result.reasons_text.size(), false});
    result.reasons_text.insert(result.reasons_text.end(), reason, reason + std::strlen(reason) + 1);
}

// Whether a designation names the body: it has a letter or a digit (of
// ASCII, as the C locale's isalnum has them).
bool names_a_body(const char* readable) {
    for (const char* c = readable; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        const auto lower = static_cast<unsigned char>(byte | 0x20); // A-Z to a-z
        if ((byte >= '0' && byte <= '9') || (lower >= 'a' && lower <= 'z')) {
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

// The body's altitude on the site's sky, degrees, as -H's column has it.
double altitude_deg(const CatalogueSky& sky, const SkyPlace& place) {
    const HorizontalPlace horizontal =
        sky.request->apparent ? horizontal_of_apparent(sky.frame, place.ra_deg, place.dec_deg)
                              : horizontal_of_astrometric(sky.frame, place.ra_deg, place.dec_deg);
    return horizontal.altitude_deg;
}

// -H's columns after the light-time, each after a tab: azimuth and
// altitude (refracted as -R asks), the Sun's airless altitude, the Moon's
// separation and illuminated fraction (empty without the Moon), the total
// motion and its position angle from north through east; returns the byte
// after them.
char* put_horizontal_columns(const CatalogueSky& sky, const SkyPlace& place, char* text) {
    const HorizontalPlace horizontal =
        sky.request->apparent ? horizontal_of_apparent(sky.frame, place.ra_deg, place.dec_deg)
                              : horizontal_of_astrometric(sky.frame, place.ra_deg, place.dec_deg);
    double columns[7] = {horizontal.azimuth_deg,
                         horizontal.altitude_deg,
                         sky.sun_altitude_deg,
                         0,
                         sky.moon_illuminated,
                         0,
                         0};
    if (sky.has_moon) {
        columns[3] =
            eraSeps(place.ra_deg / degrees_per_radian, place.dec_deg / degrees_per_radian,
                    sky.moon_ra_deg / degrees_per_radian, sky.moon_dec_deg / degrees_per_radian) *
            degrees_per_radian;
    }
    columns[5] = std::hypot(place.ra_rate_arcsec_min, place.dec_rate_arcsec_min);
    columns[6] = eraAnp(std::atan2(place.ra_rate_arcsec_min, place.dec_rate_arcsec_min)) *
                 degrees_per_radian;
    for (int i = 0; i < 7; ++i) {
        *text++ = '\t';
        if (sky.has_moon || (i != 3 && i != 4)) {
            text = put_shortest(columns[i], text);
        }
    }
    return text;
}

// The queries of -r, -m, -A, -l and -D, all of them; the altitude, the
// dearest, last.
bool kept(const CatalogueSky& sky, const SkyPlace& place) {
    const CatalogueRequest& request = *sky.request;
    if (request.dark && !sky.dark) {
        return false;
    }
    if (request.has_field && !within_field(request.field, place.ra_deg, place.dec_deg)) {
        return false;
    }
    if (request.has_limit && !(place.has_magnitude && place.magnitude <= request.magnitude_limit)) {
        return false;
    }
    if (request.has_elongation_min && !(place.elongation_deg >= request.elongation_min_deg)) {
        return false;
    }
    return !request.has_altitude_min || altitude_deg(sky, place) >= request.altitude_min_deg;
}

// Whether any query asks for some bodies only.
bool queries(const CatalogueRequest& request) {
    return request.has_field || request.has_limit || request.has_altitude_min ||
           request.has_elongation_min || request.dark;
}

// Only a place a row is kept for is carried to its phase angle and motion:
// most bodies of a query stop at their direction and magnitude.
bool keeps_place(const void* sky, const SkyPlace& place) {
    return kept(*static_cast<const CatalogueSky*>(sky), place);
}

// Keeps a reason in the chunk's reasons_text, for the line's refusal or
// warning when its turn comes; returns where it starts.
std::size_t keep_reason(ChunkResult& result, const char* reason) {
    const std::size_t at = result.reasons_text.size();
    result.reasons_text.insert(result.reasons_text.end(), reason, reason + std::strlen(reason) + 1);
    return at;
}

void pend_refusal(BlockWork& work, ChunkResult& result, long line, bool orbit_layout,
                  const char* reason) {
    work.lines.push_back(PendingLine{line, orbit_layout, true, keep_reason(result, reason), 0});
}

// One line read: skipped (blank), refused, or its orbit kept for its place.
void read_line(const char* text, std::size_t length, LineProblem problem, long line,
               BlockWork& work, ChunkResult& result) {
    if (problem == LineProblem::too_long) {
        pend_refusal(work, result, line, false, line_too_long_reason);
        return;
    }
    if (problem == LineProblem::nul_byte) {
        pend_refusal(work, result, line, false, input_line_problem(InputLine::nul_byte));
        return;
    }
    const MpcLineKind kind = mpc_line_kind(text, length);
    if (kind == MpcLineKind::blank) {
        return;
    }
    if (kind != MpcLineKind::minor_planet && kind != MpcLineKind::comet) {
        pend_refusal(work, result, line, false,
                     "not an orbit line of either Minor Planet Center format");
        return;
    }
    // Read in place: the orbit is kept where it is read, or dropped.
    MpcOrbit& orbit = work.orbits.emplace_back();
    const char* reason = read_mpc_orbit_of_shape(text, length, kind, OrbitShapes::any, &orbit);
    if (reason == nullptr && !names_a_body(orbit.readable)) {
        reason = nameless_body_reason;
    }
    if (reason != nullptr) {
        // The reason may be the orbit's own fault text: kept before the orbit goes.
        pend_refusal(work, result, line, true, reason);
        work.orbits.pop_back();
        return;
    }
    work.lines.push_back(PendingLine{line, true, false, 0, work.orbits.size() - 1});
}

// What is said of a line whose epoch the kernel does not cover.
std::string uncovered_reason(const CatalogueSky& sky, const MpcOrbit& orbit) {
    char reason[256];
    (void)std::snprintf(reason, sizeof reason,
                        "the planetary kernel covers %s, not the line's epoch (TT JD %.1f): "
                        "-k gives its two-body place",
                        sky.kernel_span, orbit.epoch_jd);
    return reason;
}

// Moves the block's orbits to the date; those the kernel cannot move from
// their epoch are given their reason instead.
void move_block_orbits(const CatalogueSky& sky, BlockWork& work) {
    const std::size_t count = work.orbits.size();
    work.moved.assign(count, MovedOrbit{});
    if (!work.kernel_tried) {
        work.kernel_tried = true;
        std::string reason;
        work.kernel_open =
            open_spk_kernel(sky.request->kernel->path.c_str(), &work.kernel, &reason);
        work.kernel_error = sky.request->kernel->path + ": " + reason;
    }
    if (!work.kernel_open) {
        for (MovedOrbit& moved : work.moved) {
            moved.reason = work.kernel_error;
        }
        return;
    }
    // Those of the epochs the kernel covers are moved; most lines share one.
    std::vector<MpcOrbit> covered;
    std::vector<std::size_t> of_covered;
    covered.reserve(count);
    of_covered.reserve(count);
    double last_epoch = std::numeric_limits<double>::quiet_NaN();
    bool last_covered = false;
    for (std::size_t k = 0; k < count; ++k) {
        const double epoch = work.orbits[k].epoch_jd;
        if (!(epoch == last_epoch)) {
            last_epoch = epoch;
            last_covered = kernel_covers_perturbers(work.kernel, std::fmin(epoch, sky.tdb_jd),
                                                    std::fmax(epoch, sky.tdb_jd));
        }
        if (!last_covered) {
            work.moved[k].reason = uncovered_reason(sky, work.orbits[k]);
            continue;
        }
        covered.push_back(work.orbits[k]);
        of_covered.push_back(k);
    }
    std::vector<MovedOrbit> moved(covered.size());
    move_catalogue_orbits(&work.kernel, covered.data(), covered.size(), sky.tdb_jd, moved.data());
    for (std::size_t c = 0; c < covered.size(); ++c) {
        work.moved[of_covered[c]] = std::move(moved[c]);
    }
}

// The orbit a perturbed line is placed by: its elements osculating at the
// date, their dates counted in TT so that the two-body solution at the
// observer's TT date is the moved state's instant.
//
// Its light-time comes from that orbit's two-body motion over tau.  The
// perturbed motion departs from it by half the perturbers' differential
// pull times tau^2; seen from the observer, with tau = Delta / c (c =
// 173.14 au/day), that is a / (2 c^2) * Delta = 1.67e-5 a Delta radians.
// The Earth's pull on a body Delta from it, 8.9e-10 / Delta^2 au/day^2,
// gives 1.5e-14 / Delta rad: 7e-5" at the Earth's radius (4.3e-5 au),
// 3e-9" at 1 au.  Jupiter's pull with its pull on the Sun stays under 1e-6
// au/day^2 beyond 0.5 au of it: 2e-5" at Delta = 5 au, 1e-4" only beyond
// Delta = 29 au; a distant body at 40 au feels under 1e-7 au/day^2 (1.4e-5").
// The Sun's relativistic term, 3e-12 au/day^2 at 1 au, adds nothing seen.
// Only a close approach (under close_approach_flag_au, warned of) could
// move the place by more than 1e-4".
MpcOrbit placed_orbit(const CatalogueSky& sky, const MpcOrbit& orbit, const MovedOrbit& moved) {
    OsculatingElements at_date = moved.elements;
    at_date.epoch_jd -= sky.tdb_minus_tt_days;
    at_date.perihelion_jd -= sky.tdb_minus_tt_days;
    return moved_mpc_orbit(orbit, at_date);
}

// A line's turn, in the block's order: its refusal, or its orbit computed
// and perhaps a row placed, its text put after the block's places.
void place_line(const CatalogueSky& sky, const PendingLine& pending, BlockWork& work,
                ChunkResult& result) {
    const long line = pending.index;
    if (pending.orbit_layout) {
        ++result.orbit_lines;
    }
    if (pending.refused) {
        result.refusals.push_back(RefusedLine{line, pending.reason_at, false});
        return;
    }
    const MpcOrbit& source = work.orbits[pending.orbit];
    const MovedOrbit* moved = sky.perturbed ? &work.moved[pending.orbit] : nullptr;
    if (moved != nullptr && !moved->moved) {
        refuse(result, line, moved->reason.c_str());
        return;
    }
    MpcOrbit moved_orbit;
    if (moved != nullptr) {
        moved_orbit = placed_orbit(sky, source, *moved);
    }
    const MpcOrbit& orbit = moved != nullptr ? moved_orbit : source;
    CatalogueBody body = {};
    if (!catalogue_body_of(orbit, &body)) {
        refuse(result, line, "the orbit's values make no orbit");
        return;
    }
    const PlaceFilter filter = {keeps_place, &sky};
    const SkyPlace place =
        place_body(sky.now, sky.minute_later, catalogue_body_position, &body, body.magnitude,
                   nullptr, catalogue_body_motion, queries(*sky.request) ? &filter : nullptr);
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
    if (moved != nullptr && moved->close_approach) {
        const std::string warning =
            "warning: " + close_approach_text(*moved) + ", between the line's epoch and the date";
        result.refusals.push_back(RefusedLine{line, keep_reason(result, warning.c_str()), true});
    }
    if (moved == nullptr) {
        // The span the elements are good for is that of their two-body use.
        note_stale(sky, orbit, body, line, result);
    }
    if (place.left_out) { // the queries' filter left it out
        return;
    }
    work.rows.push_back(PlacedRow{place, pending.orbit,
                                  RowMark{line + 1, result.orbit_lines, result.bodies, result.stale,
                                          result.refusals.size()}});
}

// A placed row's text, after the block's others: its designation (the
// line's, which moving the orbit keeps), the date and the place.
void put_row(const CatalogueSky& sky, const MpcOrbit& orbit, const PlacedRow& placed,
             ChunkResult& result) {
    if (result.rows_text.size() < result.rows_used + catalogue_row_bytes_max) {
        result.rows_text.resize(result.rows_used + catalogue_row_bytes_max + block_bytes / 4);
    }
    char* row = result.rows_text.data() + result.rows_used;
    char* end = put_designation(orbit.readable, row);
    *end++ = '\t';
    std::memcpy(end, sky.date_text, sky.date_bytes);
    end += sky.date_bytes;
    end += format_sky_place(sky.format, placed.place, end);
    if (sky.request->horizontal) {
        end = put_horizontal_columns(sky, placed.place, end - 1); // after the light-time
        *end++ = '\n';
    }
    result.rows_used += static_cast<std::size_t>(end - row);
    ++result.rows;
    result.row_marks.push_back(placed.mark);
}

} // namespace

void compute_block(const CatalogueSky& sky, const TextBlock& block, bool first, BlockWork& work,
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
    work.lines.clear();
    work.orbits.clear();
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
        read_line(text, length, problem, i, work, result);
    }
    if (sky.perturbed && !work.orbits.empty()) {
        move_block_orbits(sky, work);
    }
    // The block's places, then its rows' text: each stage runs over the
    // whole block, its code and tables staying in the caches.
    work.rows.clear();
    for (const PendingLine& pending : work.lines) {
        place_line(sky, pending, work, result);
    }
    for (const PlacedRow& placed : work.rows) {
        put_row(sky, work.orbits[placed.orbit], placed, result);
    }
}

} // namespace orbpos
