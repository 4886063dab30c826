#include "astrometry/sky_place.hpp"

#include "base/constants.hpp"
#include "base/vector3.hpp"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <erfa.h>
#include <erfam.h>
#include <limits>

namespace orbpos {
namespace {

struct Body {
    BodyPositionFn position;
    BodyMotionFn motion; // or nullptr
    const void* body;
    bool two_part_time; // the position is at tt_jd + days_after exactly, not rounded to one day
};

struct LightTimeSolution {
    double tau_days;
    double helio_au[3]; // the body at t - tau, ICRF, au
    bool settled;       // solved: the last correction within the tolerance, or the line's root
    bool outruns_light; // the straight line's speed is at least light's
};

// The body at the observer's date tt_jd and days_after it.
void compute_helio(const Body& body, double tt_jd, double days_after, double helio_au[3]) {
    double ecliptic[3];
    body.position(body.body, tt_jd, days_after, ecliptic);
    ecliptic_to_icrf(ecliptic, helio_au);
}

// Observer to body, ICRF, au: the body at t - tau, the Sun then from its
// position and velocity at t.
void observer_to_body(const ObserverState& observer, const double helio_au[3], double tau_days,
                      double vector_au[3]) {
    for (int i = 0; i < 3; ++i) {
        vector_au[i] = helio_au[i] + observer.sun_bary_au[i] -
                       tau_days * observer.sun_bary_au_per_day[i] - observer.observer_bary_au[i];
    }
}

double light_time_of(const ObserverState& observer, const double helio_au[3], double tau_days) {
    double vector[3];
    observer_to_body(observer, helio_au, tau_days, vector);
    return norm(vector) / ERFA_DC;
}

// Keeps a position at the date jd + days_after.
void remember(OrbitMemory& memory, double jd, double days_after, const double helio_au[3]) {
    if (memory.count == 2) {
        memory.jd[0] = memory.jd[1];
        memory.days_after[0] = memory.days_after[1];
        copy(memory.helio_au[1], memory.helio_au[0]);
    }
    const int slot = memory.count == 2 ? 1 : memory.count++;
    memory.jd[slot] = jd;
    memory.days_after[slot] = days_after;
    copy(helio_au, memory.helio_au[slot]);
}

// The days from the memory's last date to jd + days_after, each date's
// parts subtracted first so no rounding of a whole Julian Day enters.
double days_since_last(const OrbitMemory& memory, double jd, double days_after) {
    return (jd - memory.jd[1]) + (days_after - memory.days_after[1]);
}

// The light-time with the body moving on a straight line from the last
// computed position at the secant velocity.  Along that line, with the Sun
// moving at its velocity, the observer-body vector is A - tau W, and
// |A - tau W| = c tau is a quadratic in tau: its one positive root, in the
// form that does not cancel, is the light-time without iterating.  A line
// at or past the speed of light (W^2 >= c^2), where the equation has two
// roots or none, is refused: not settled, and outruns_light set.
// Returns the bound of the position error of that line over the step
// taken, au, and sets *distance_au to the observer-body distance the line
// gives at the date (its error is an angle of the bound over it).
double solve_linear(const ObserverState& observer, const OrbitMemory& memory,
                    LightTimeSolution& solution, double* distance_au) {
    const double span_days =
        (memory.jd[1] - memory.jd[0]) + (memory.days_after[1] - memory.days_after[0]);
    double velocity[3];
    for (int i = 0; i < 3; ++i) {
        velocity[i] = (memory.helio_au[1][i] - memory.helio_au[0][i]) / span_days;
    }
    const double offset_days = days_since_last(memory, observer.tt_jd, 0.0); // at tau = 0
    double a[3];
    double w[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = memory.helio_au[1][i] + velocity[i] * offset_days + observer.sun_bary_au[i] -
               observer.observer_bary_au[i];
        w[i] = velocity[i] + observer.sun_bary_au_per_day[i];
    }
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    *distance_au = std::sqrt(aa);
    const double aw = a[0] * w[0] + a[1] * w[1] + a[2] * w[2];
    const double slack = ERFA_DC * ERFA_DC - (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    double tau = 0;
    solution.outruns_light = !(slack > 0);
    solution.settled = !solution.outruns_light;
    if (solution.settled && aa > 0) {
        tau = aa / (aw + std::sqrt(aw * aw + slack * aa));
        solution.settled = std::isfinite(tau) && tau > 0;
    }
    for (int i = 0; i < 3; ++i) {
        solution.helio_au[i] = memory.helio_au[1][i] + velocity[i] * (offset_days - tau);
    }
    solution.tau_days = tau;
    // The secant's velocity is off by up to a D / 2 and the line by a d^2 / 2,
    // a the Sun's pull: twice that as the bound.
    const double step_days = std::fabs(offset_days - tau);
    const double r = norm(memory.helio_au[1]);
    if (!(r > 0)) {
        return std::numeric_limits<double>::infinity(); // the Sun itself: computed each time
    }
    const double pull = sun_gm_au3_per_day2 / (r * r);
    return pull * (std::fabs(span_days) * step_days + step_days * step_days);
}

// Adds to the memory the body moved from a computed position to another
// date by its own displacement, where the body can say it: the straight
// line between the two is then the body's own to the second order.
void remember_moved(const Body& body, double from_jd, const double helio_au[3], double to_jd,
                    OrbitMemory& memory) {
    double displacement[3];
    if (body.motion == nullptr || to_jd == from_jd ||
        !body.motion(body.body, from_jd, to_jd, displacement)) {
        return;
    }
    double turned[3];
    ecliptic_to_icrf(displacement, turned);
    double moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = helio_au[i] + turned[i];
    }
    remember(memory, to_jd, 0.0, moved);
}

// The straight line through the memory's last two positions, where there
// are two at different dates: *solved says whether it was solved.  Returns
// whether it decides the solution: settled within the line's error bound,
// or none to be had (the line outruns light).
bool line_decides(const ObserverState& observer, const OrbitMemory& memory,
                  LightTimeSolution& solution, bool* solved) {
    *solved = memory.count == 2 &&
              (memory.jd[0] != memory.jd[1] || memory.days_after[0] != memory.days_after[1]);
    if (!*solved) {
        return false;
    }
    double distance_au = 0;
    const double error_bound_au = solve_linear(observer, memory, solution, &distance_au);
    // Within 1 au the allowance shrinks with the distance: the same angle.
    const double allowed_au = linear_motion_error_max_au * std::fmin(1.0, distance_au);
    return solution.outruns_light || (solution.settled && error_bound_au <= allowed_au);
}

// Moving first: where the memory's last two positions are close enough
// for the straight line to hold from the start (a computed position and the
// same moved by the body's own displacement), no orbit computation.
LightTimeSolution solve_light_time(const ObserverState& observer, const Body& body,
                                   double tau_start, OrbitMemory& memory, bool moving_first) {
    LightTimeSolution solution = {};
    bool solved = false;
    if (moving_first && line_decides(observer, memory, solution, &solved)) {
        return solution;
    }
    double tau = tau_start;
    for (int k = 0; k < light_time_iterations_max; ++k) {
        const double jd = observer.tt_jd - tau;
        double helio[3];
        if (body.two_part_time) {
            compute_helio(body, observer.tt_jd, -tau, helio);
            remember(memory, observer.tt_jd, -tau, helio);
        } else {
            compute_helio(body, jd, 0.0, helio);
            remember(memory, jd, 0.0, helio);
        }
        const double next = light_time_of(observer, helio, tau);
        if (std::fabs(next - tau) < light_time_tolerance_days) {
            solution.tau_days = tau;
            copy(helio, solution.helio_au);
            solution.settled = true;
            return solution;
        }
        tau = next;
        remember_moved(body, jd, helio, observer.tt_jd - tau, memory);
        if (line_decides(observer, memory, solution, &solved)) {
            return solution;
        }
        tau = solved ? solution.tau_days : tau;
    }
    // Not reached by a body slower than light.
    solution.tau_days = tau;
    copy(memory.helio_au[memory.count - 1], solution.helio_au);
    solution.settled = false;
    return solution;
}

// The direction of the body in the place's frame (astrometric: the ICRF;
// apparent: the true equator and equinox of date), not of unit length.
void direction(const ObserverState& observer, const LightTimeSolution& solution,
               double direction_out[3]) {
    double vector[3];
    observer_to_body(observer, solution.helio_au, solution.tau_days, vector);
    if (!observer.apparent) {
        copy(vector, direction_out);
        return;
    }
    double toward[3];
    double body_from_sun[3];
    double observer_from_sun[3];
    double observer_sun_au = 0;
    double ignored = 0;
    eraPn(vector, &ignored, toward);
    eraPn(const_cast<double*>(solution.helio_au), &ignored, body_from_sun);
    eraPn(const_cast<double*>(observer.observer_helio_au), &observer_sun_au, observer_from_sun);
    double deflected[3];
    eraLd(1.0, toward, body_from_sun, observer_from_sun, observer_sun_au,
          deflection_limiter / std::fmax(observer_sun_au * observer_sun_au, 1.0), deflected);
    double velocity_c[3];
    for (int i = 0; i < 3; ++i) {
        velocity_c[i] = observer.observer_bary_au_per_day[i] / ERFA_DC;
    }
    const double lorentz_inverse = std::sqrt(1.0 - eraPdp(velocity_c, velocity_c));
    double aberrated[3];
    eraAb(deflected, velocity_c, observer_sun_au, lorentz_inverse, aberrated);
    eraRxp(const_cast<double(*)[3]>(observer.npb), aberrated, direction_out);
}

// atan2(y, x), where the angle is that between two directions
// a minute apart: below 0.01 rad its series reaches the last bit in five
// terms, and no inverse tangent is called.
double small_angle(double y, double x) {
    // Tested before dividing: no quotient may overflow or be 0 / 0.
    if (!(x > 0 && std::fabs(y) < small_angle_series_max * x)) {
        return std::atan2(y, x);
    }
    const double u = y / x;
    const double u2 = u * u;
    return u * (1 - u2 * (1.0 / 3 - u2 * (1.0 / 5 - u2 * (1.0 / 7 - u2 / 9))));
}

// Leaves the memory with the body at t - tau and a minute after it, moved
// by its displacement, when the body can say it.  Returns false if not.
bool remember_motion(const LightTimeSolution& at_now, double tt_jd, BodyMotionFn motion,
                     const void* body, OrbitMemory& memory) {
    const double from_jd = tt_jd - at_now.tau_days;
    const double to_jd = from_jd + motion_interval_days;
    double displacement[3];
    if (motion == nullptr || to_jd == from_jd || !motion(body, from_jd, to_jd, displacement)) {
        return false;
    }
    double turned[3];
    ecliptic_to_icrf(displacement, turned);
    double moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = at_now.helio_au[i] + turned[i];
    }
    memory.count = 0;
    remember(memory, from_jd, 0.0, at_now.helio_au);
    remember(memory, to_jd, 0.0, moved);
    return true;
}

// The H, G law from tan(alpha/2), which the place has from its vectors.
bool asteroid_magnitude_of(double h, double g, double r_au, double delta_au, double half_tan,
                           double* magnitude) {
    const double phi1 = std::exp(-hg_a1 * std::pow(half_tan, hg_b1));
    const double phi2 = std::exp(-hg_a2 * std::pow(half_tan, hg_b2));
    const double phase_function = (1 - g) * phi1 + g * phi2;
    if (!(phase_function > 0) || !std::isfinite(phase_function)) {
        return false;
    }
    *magnitude = h + 5 * std::log10(r_au * delta_au) - 2.5 * std::log10(phase_function);
    return true;
}

// Whether no step of the magnitude laws can overflow or divide by zero:
// the parameters and the distances within the tame bounds.
bool tame_magnitude(const MagnitudeParams& law, const SkyPlace& place) {
    const auto within = [](double value, double min, double max) {
        return value >= min && value <= max;
    };
    return std::fabs(law.absolute_magnitude) <= magnitude_parameter_tame_max &&
           std::fabs(law.slope) <= magnitude_parameter_tame_max &&
           within(place.r_au, magnitude_distance_tame_min_au, magnitude_distance_tame_max_au) &&
           within(place.delta_au, magnitude_distance_tame_min_au, magnitude_distance_tame_max_au);
}

// A planet's, the Moon's or the Sun's own law (planet_magnitude.hpp),
// which each says where it holds.
void set_own_magnitude(const MagnitudeParams& law, double phase_sine, double phase_cosine,
                       const double helio_au[3], const double toward_au[3], double tt_jd,
                       SkyPlace& place) {
    double magnitude = 0;
    bool has_magnitude = false;
    if (law.model == MagnitudeModel::planet) {
        has_magnitude = planet_magnitude(
            law.planet, planet_geometry(law.planet, helio_au, toward_au, tt_jd), &magnitude);
    } else if (law.model == MagnitudeModel::moon) {
        const double phase_deg = std::atan2(phase_sine, phase_cosine) * degrees_per_radian;
        has_magnitude = moon_magnitude(place.r_au, place.delta_au, phase_deg, &magnitude);
    } else {
        has_magnitude = sun_magnitude(place.delta_au, &magnitude);
    }
    if (has_magnitude && std::isfinite(magnitude)) {
        place.magnitude = magnitude;
        place.has_magnitude = true;
    }
}

// The magnitude, or none where the law gives no finite one (a parameter
// too large, a body at the observer or the Sun).  The place itself is
// sound, so beyond the tame bounds the faults are held, not trapped
// (holding them costs more than a magnitude).
//   phase_sine, phase_cosine  r Delta sin(alpha), r Delta cos(alpha), au^2:
//                             tan(alpha/2) is their sine over r Delta plus
//                             their cosine, with no tangent called
//   helio_au, toward_au       the body from the Sun and from the observer,
//                             ICRF, au (a planet's law reads them)
//   tt_jd                     the date, TT, days (Neptune's law reads it)
void set_magnitude(const MagnitudeParams& law, double phase_sine, double phase_cosine,
                   const double helio_au[3], const double toward_au[3], double tt_jd,
                   SkyPlace& place) {
    place.has_magnitude = false;
    place.magnitude = 0;
    if (law.model == MagnitudeModel::none) {
        return;
    }
    if (law.model == MagnitudeModel::planet || law.model == MagnitudeModel::moon ||
        law.model == MagnitudeModel::sun) {
        set_own_magnitude(law, phase_sine, phase_cosine, helio_au, toward_au, tt_jd, place);
        return;
    }
    const bool hold = !tame_magnitude(law, place);
    std::fenv_t trapping;
    if (hold) {
        std::feholdexcept(&trapping);
    }
    double magnitude = 0;
    bool has_magnitude = false;
    if (law.model == MagnitudeModel::asteroid) {
        // At a phase of 180 degrees, the law's own limit, no light reaches the observer.
        const double beside = place.r_au * place.delta_au + phase_cosine;
        has_magnitude =
            beside > 0 && asteroid_magnitude_of(law.absolute_magnitude, law.slope, place.r_au,
                                                place.delta_au, phase_sine / beside, &magnitude);
    } else {
        magnitude = comet_magnitude(law.absolute_magnitude, law.slope, place.r_au, place.delta_au);
        has_magnitude = true;
    }
    if (hold) {
        std::fesetenv(&trapping);
    }
    if (has_magnitude && std::isfinite(magnitude)) {
        place.magnitude = magnitude;
        place.has_magnitude = true;
    }
}

} // namespace

void motion_between(const double from[3], const double to[3], double* ra_cos_dec, double* dec) {
    const double from_xy = std::sqrt(from[0] * from[0] + from[1] * from[1]);
    const double to_xy = std::sqrt(to[0] * to[0] + to[1] * to[1]);
    const double from_length = std::sqrt(from_xy * from_xy + from[2] * from[2]);
    // RA2 - RA1 = atan2(x1 y2 - y1 x2, x1 x2 + y1 y2); cos(Dec1) = rho1 / |v1|.
    const double ra_change =
        small_angle(from[0] * to[1] - from[1] * to[0], from[0] * to[0] + from[1] * to[1]);
    *ra_cos_dec = from_length > 0 ? ra_change * (from_xy / from_length) : 0.0;
    // Dec2 - Dec1 = atan2(z2 rho1 - z1 rho2, rho1 rho2 + z1 z2).
    *dec = small_angle(to[2] * from_xy - from[2] * to_xy, from_xy * to_xy + from[2] * to[2]);
}

void ecliptic_to_icrf(const double ecliptic[3], double equator[3]) {
    const double c = std::cos(j2000_obliquity_rad);
    const double s = std::sin(j2000_obliquity_rad);
    equator[0] = ecliptic[0];
    equator[1] = c * ecliptic[1] - s * ecliptic[2];
    equator[2] = s * ecliptic[1] + c * ecliptic[2];
}

bool asteroid_magnitude(double h, double g, double r_au, double delta_au, double phase_deg,
                        double* magnitude) {
    return asteroid_magnitude_of(h, g, r_au, delta_au, std::tan(phase_deg / degrees_per_radian / 2),
                                 magnitude);
}

bool within_the_earth(const SkyPlace& place) {
    return place.geocentre_au * km_per_au < earth_equatorial_radius_km;
}

void within_the_earth_reason(const SkyPlace& place, char* text, std::size_t size) {
    (void)std::snprintf(text, size,
                        "the body is within the Earth: %.0f km from its centre, under its "
                        "equatorial radius, %.3f km",
                        place.geocentre_au * km_per_au, earth_equatorial_radius_km);
}

double comet_magnitude(double h, double k, double r_au, double delta_au) {
    return h + 5 * std::log10(delta_au) + 2.5 * k * std::log10(r_au);
}

SkyPlace place_body(const ObserverState& now, const ObserverState& minute_later,
                    BodyPositionFn position, const void* body, const MagnitudeParams& magnitude,
                    BodyTrack* track, BodyMotionFn motion, const PlaceFilter* filter,
                    bool two_part_time) {
    const Body source = {position, motion, body, two_part_time};
    BodyTrack single = {};
    BodyTrack& t = track != nullptr ? *track : single;
    const LightTimeSolution at_now =
        solve_light_time(now, source, t.has_light_time ? t.light_time_days : 0.0, t.memory, false);
    SkyPlace place = {};
    if (!at_now.settled) {
        t = BodyTrack{}; // nothing to start the next row from
        return place;
    }
    double toward_now[3];
    direction(now, at_now, toward_now);
    double ra = 0;
    double dec = 0;
    eraC2s(toward_now, &ra, &dec);
    place.ra_deg = eraAnp(ra) * degrees_per_radian;
    place.dec_deg = dec * degrees_per_radian;
    double toward[3];
    observer_to_body(now, at_now.helio_au, at_now.tau_days, toward);
    double sun_from_body[3];
    double observer_from_body[3];
    for (int i = 0; i < 3; ++i) {
        sun_from_body[i] = -at_now.helio_au[i];
        observer_from_body[i] = -toward[i];
    }
    place.delta_au = norm(toward);
    double from_geocentre[3];
    for (int i = 0; i < 3; ++i) {
        from_geocentre[i] = toward[i] + now.site_au[i];
    }
    place.geocentre_au = norm(from_geocentre);
    place.r_au = norm(at_now.helio_au);
    // The phase angle as eraSepp gives it, keeping its sine and cosine.
    double phase_cross[3];
    eraPxp(sun_from_body, observer_from_body, phase_cross);
    const double phase_sine = eraPm(phase_cross);
    const double phase_cosine = eraPdp(sun_from_body, observer_from_body);
    place.light_time_min = at_now.tau_days * minutes_per_day;
    set_magnitude(magnitude, phase_sine, phase_cosine, at_now.helio_au, toward, now.tt_jd, place);
    place.light_time_settled = true;
    double sun_from_observer[3];
    for (int i = 0; i < 3; ++i) {
        sun_from_observer[i] = -now.observer_helio_au[i];
    }
    place.elongation_deg = eraSepp(sun_from_observer, toward) * degrees_per_radian;
    if (filter != nullptr && !filter->keeps(filter->context, place)) {
        place.left_out = true; // no phase angle or motion: it goes no further
        return place;
    }
    const bool phase_defined = phase_sine != 0.0 || phase_cosine != 0.0;
    place.phase_deg =
        (phase_defined ? std::atan2(phase_sine, phase_cosine) : 0.0) * degrees_per_radian;

    const bool moved = remember_motion(at_now, now.tt_jd, motion, body, t.memory);
    const LightTimeSolution at_later =
        solve_light_time(minute_later, source, at_now.tau_days, t.memory, moved);
    if (!at_later.settled) {
        t = BodyTrack{};
        return SkyPlace{};
    }
    t.has_light_time = true;
    t.light_time_days = at_now.tau_days;
    double toward_later[3];
    direction(minute_later, at_later, toward_later);
    double ra_cos_dec_change = 0;
    double dec_change = 0;
    motion_between(toward_now, toward_later, &ra_cos_dec_change, &dec_change);
    const double minutes = (minute_later.tt_jd - now.tt_jd) * minutes_per_day;
    place.ra_rate_arcsec_min = ra_cos_dec_change * arcsec_per_radian / minutes;
    place.dec_rate_arcsec_min = dec_change * arcsec_per_radian / minutes;
    return place;
}

} // namespace orbpos
