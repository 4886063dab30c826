#include "orbit/universal_kepler.hpp"

#include "base/constants.hpp"
#include "orbit/perihelion_frame.hpp"

#include <cmath>
#include <numbers>

namespace orbpos {
namespace {

// Below this |x| the Stumpff functions come from their series: the closed
// forms lose digits to cancellation as x goes to 0, and at |x| = 1 ten
// terms reach the last bit.
constexpr double stumpff_series_limit = 1.0;
constexpr int stumpff_series_terms = 10;

// The solution ends once its next correction would move the body by at
// most this angle (radians, the correction in s times sqrt(mu / r)).  The
// state at the time F(s) the solution reached is then carried to the time
// asked for by its second-order Taylor series, whose error is of the order
// of the cube of that angle: 1e-18 of the radius, far below the rounding.
constexpr double settled_angle = 1e-6;

// Halley's method needs some five corrections; each correction that would
// leave the bracket is a bisection instead, and bisection alone narrows any
// bracket of doubles to adjacent doubles in about 1100 halvings, so the
// solution ends well within this bound for every finite input.
constexpr int correction_bound = 1200;

// std::remainder(angle, 360): a catalogue's M is in [0, 360), where one
// subtraction, exact there, gives it without the general division.
double within_half_turn_deg(double angle_deg) {
    if (angle_deg >= 0 && angle_deg <= 180) {
        return angle_deg;
    }
    if (angle_deg > 180 && angle_deg < 540) {
        return angle_deg - 360; // exact: 180 < angle < 720 (Sterbenz)
    }
    return std::remainder(angle_deg, 360.0);
}

bool all_finite(const double* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// The factors of the series sum_j (-x)^j / (k + 2j)! for k = 2 and 3 in
// Horner's form, 1 / ((k + 2j - 1)(k + 2j)) for j = 1..terms.
struct SeriesFactors {
    double c2[stumpff_series_terms + 1];
    double c3[stumpff_series_terms + 1];
};

constexpr SeriesFactors series_factors() {
    SeriesFactors f = {};
    for (int j = 1; j <= stumpff_series_terms; ++j) {
        f.c2[j] = 1.0 / ((2.0 * j + 1.0) * (2.0 * j + 2.0));
        f.c3[j] = 1.0 / ((2.0 * j + 2.0) * (2.0 * j + 3.0));
    }
    return f;
}

constexpr SeriesFactors stumpff_factors = series_factors();

void stumpff_series(double x, double* c2, double* c3) {
    double sum2 = 1.0;
    double sum3 = 1.0;
    for (int j = stumpff_series_terms; j >= 1; --j) {
        sum2 = 1.0 - x * sum2 * stumpff_factors.c2[j];
        sum3 = 1.0 - x * sum3 * stumpff_factors.c3[j];
    }
    *c2 = sum2 / 2.0;
    *c3 = sum3 / 6.0;
}

// The orbit's shape in the universal variable s: for the perihelion state
// (r0 = q, r0 . v0 = 0) the elapsed time is F(s) = q s c1 + mu s^3 c3 and the
// distance r = F'(s) = q c0 + mu s^2 c2.
struct KeplerValues {
    double c[4];
    double elapsed_days; // F(s)
    double radius_au;    // r = F'(s)
};

KeplerValues kepler_values(double s, double q, double mu, double beta) {
    KeplerValues k = {};
    const double s2 = s * s;
    stumpff(beta * s2, k.c);
    k.elapsed_days = q * s * k.c[1] + mu * s2 * s * k.c[3];
    k.radius_au = q * k.c[0] + mu * s2 * k.c[2];
    return k;
}

// s for the parabola through the same perihelion, where F(s) = q s + mu s^3 / 6
// (Barker's equation solved in closed form): the start of the solution.
double parabolic_start(double elapsed_days, double q, double mu) {
    const double w_scale = std::sqrt(mu / (2.0 * q * q * q));
    const double w_target = elapsed_days * w_scale; // tan(nu/2) + tan(nu/2)^3 / 3
    const double z = 1.5 * w_target + std::sqrt(2.25 * w_target * w_target + 1.0);
    const double y = std::cbrt(z);
    // tan(nu/2) = y - 1/y, written without the cancellation at small w.
    const double tan_half = 3.0 * w_target / (y * y + 1.0 + 1.0 / (y * y));
    return tan_half * std::sqrt(2.0 * q / mu);
}

// sin x for x in [0, pi], within 0.0017: Bhaskara's rational approximation.
double bhaskara_sine(double x) {
    const double p = x * (std::numbers::pi - x);
    return 16.0 * p / (5.0 * std::numbers::pi * std::numbers::pi - 4.0 * p);
}

// A start from the eccentric or hyperbolic anomaly, for orbits well away
// from the parabola.
double anomaly_start(double elapsed_days, double eccentricity, double mu, double beta) {
    const double root_beta = std::sqrt(std::fabs(beta));
    const double mean_anomaly = elapsed_days * root_beta * beta / mu * (beta > 0 ? 1.0 : -1.0);
    if (beta > 0) {
        // One Newton step of Kepler's equation from E = M, with Bhaskara's
        // sine (within 0.0017 on [0, pi]) in place of the true one: the
        // start costs no trigonometric call, and Halley's method then
        // settles in two corrections on main-belt orbits.
        const double e = eccentricity;
        const double m = mean_anomaly;
        const double sine = bhaskara_sine(m);
        const double half_sine = bhaskara_sine(0.5 * m);
        const double cosine = 1.0 - 2.0 * half_sine * half_sine;
        const double anomaly = e < 0.8 ? m + e * sine / (1.0 - e * cosine) : m + 0.85 * e;
        return anomaly / root_beta;
    }
    return std::log(2.0 * mean_anomaly / eccentricity + 1.8) / root_beta;
}

// Solves F(s) = elapsed_days for s > 0 (elapsed_days > 0) by Halley's method,
// kept inside a bracket of the root: F increases (F' = r > 0), F(0) = 0, and
// F' >= q gives s <= elapsed_days / q.  An ellipse's elapsed time is within
// half a period, so there also s <= pi / sqrt(beta).
bool solve_universal(double elapsed_days, double q, double eccentricity, double mu, double beta,
                     double start, KeplerValues* at_root, double* s_root) {
    double low = 0.0;
    double high = elapsed_days / q;
    if (beta > 0) {
        high = std::fmin(high, std::numbers::pi / std::sqrt(beta));
    }
    const bool near_parabola = std::fabs(1.0 - eccentricity) < 0.1;
    double s = start > 0       ? start
               : near_parabola ? parabolic_start(elapsed_days, q, mu)
                               : anomaly_start(elapsed_days, eccentricity, mu, beta);
    if (!(s > low && s < high)) {
        s = 0.5 * (low + high);
    }
    for (int step = 0; step < correction_bound; ++step) {
        const KeplerValues k = kepler_values(s, q, mu, beta);
        const double excess = k.elapsed_days - elapsed_days;
        // A value that overflowed lies beyond the root, where F is huge.
        if (!std::isfinite(excess) || !std::isfinite(k.radius_au) || excess > 0) {
            high = s;
        } else {
            low = s;
        }
        double next = s;
        if (std::isfinite(excess) && std::isfinite(k.radius_au)) {
            const double curvature = mu * eccentricity * s * k.c[1]; // F''(s)
            const double denominator = 2.0 * k.radius_au * k.radius_au - excess * curvature;
            const double correction = 2.0 * excess * k.radius_au / denominator;
            // The time still to go must be small too: far beyond the root of
            // a hyperbola F, F'' and r are all huge, Halley's correction comes
            // out tiny there, and the carry over that time would cancel.
            const bool time_settled = std::fabs(excess) <= settled_angle * elapsed_days;
            if ((time_settled &&
                 std::fabs(correction) * std::sqrt(mu / k.radius_au) <= settled_angle) ||
                excess == 0.0) {
                *at_root = k;
                *s_root = s;
                return true;
            }
            next = s - correction;
        }
        if (!(next > low && next < high)) {
            next = 0.5 * (low + high);
            if (next <= low || next >= high) {
                // The bracket is down to adjacent doubles: s is the root.
                *at_root = k;
                *s_root = s;
                return std::isfinite(excess) && std::isfinite(k.radius_au);
            }
        }
        s = next;
    }
    return false;
}

// Below this eccentricity an ellipse of mean elements is solved by Kepler's
// equation in E, E - e sin E = M, which does not lose digits there.
constexpr double eccentric_anomaly_e_max = 0.8;

// Halley's corrections of E end once one is below this, radians: the error
// after it, of the order of its cube, is far below the rounding.
constexpr double eccentric_settled = 1e-7;
constexpr int eccentric_corrections_max = 20;

// Kepler's equation for M in [-pi, pi] and 0 <= e < eccentric_anomaly_e_max:
// E with its sine and cosine.  Halley's method from one Newton step (with
// Bhaskara's sine, as the universal solution starts); the last correction,
// below eccentric_settled, is added to E, its sine and cosine by the
// angle-sum formulas rather than by a further call.  Returns false if the
// corrections do not settle (not met for finite M and e in range).
bool solve_eccentric(double m, double e, double* sin_e, double* cos_e) {
    const double size = std::fabs(m);
    const double sine_m = bhaskara_sine(size);
    const double half_sine = bhaskara_sine(0.5 * size);
    const double cosine_m = 1.0 - 2.0 * half_sine * half_sine;
    double anomaly = std::copysign(size + e * sine_m / (1.0 - e * cosine_m), m);
    for (int k = 0; k < eccentric_corrections_max; ++k) {
        double sine = 0.0;
        double cosine = 0.0;
        ::sincos(anomaly, &sine, &cosine);
        const double f = anomaly - e * sine - m;
        const double slope = 1.0 - e * cosine;
        const double correction = f / (slope - 0.5 * f * e * sine / slope);
        if (std::fabs(correction) <= eccentric_settled) {
            // E - d: cos d = 1 - d^2/2, sin d = d - d^3/6 to far below the rounding.
            const double d = correction;
            const double cos_d = 1.0 - 0.5 * d * d;
            const double sin_d = d - d * d * d / 6.0;
            *sin_e = sine * cos_d - cosine * sin_d;
            *cos_e = cosine * cos_d + sine * sin_d;
            return true;
        }
        anomaly -= correction;
    }
    return false;
}

// Position and velocity on an ellipse of mean elements at elapsed_days from
// its perihelion (within half a period), from the eccentric anomaly.
bool eccentric_position(const UniversalOrbit& orbit, double elapsed_days, double position[3],
                        double velocity[3]) {
    const double e = orbit.eccentricity;
    const double a = orbit.semi_major_axis_au;
    const double n = orbit.mean_motion_rad_per_day;
    double sin_e = 0.0;
    double cos_e = 0.0;
    if (!solve_eccentric(n * elapsed_days, e, &sin_e, &cos_e)) {
        return false;
    }
    const double root = std::sqrt((1.0 - e) * (1.0 + e));
    const double x = a * (cos_e - e);
    const double y = a * root * sin_e;
    const double rate = a * n / (1.0 - e * cos_e); // a dE/dt
    const double x_rate = -rate * sin_e;
    const double y_rate = rate * root * cos_e;
    for (int axis = 0; axis < 3; ++axis) {
        const double p = orbit.perihelion_direction[axis];
        const double q = orbit.motion_direction[axis];
        position[axis] = x * p + y * q;
        if (velocity != nullptr) {
            velocity[axis] = x_rate * p + y_rate * q;
        }
    }
    return all_finite(position, 3) && (velocity == nullptr || all_finite(velocity, 3));
}

// The unit vectors to the perihelion (P) and along the motion there (Q) in
// the ecliptic frame of the elements.
void orientation(double node_deg, double perihelion_argument_deg, double inclination_deg,
                 UniversalOrbit* orbit) {
    const PerihelionFrame frame = perihelion_frame(node_deg * radians_per_degree,
                                                   perihelion_argument_deg * radians_per_degree,
                                                   inclination_deg * radians_per_degree);
    for (int axis = 0; axis < 3; ++axis) {
        orbit->perihelion_direction[axis] = frame.p[axis];
        orbit->motion_direction[axis] = frame.q[axis];
    }
}

} // namespace

void stumpff(double x, double c[4]) {
    if (std::fabs(x) < stumpff_series_limit) {
        stumpff_series(x, &c[2], &c[3]);
        c[0] = 1.0 - x * c[2];
        c[1] = 1.0 - x * c[3];
        return;
    }
    if (x > 0) {
        const double y = std::sqrt(x);
        double sine = 0.0;
        double cosine = 0.0;
        ::sincos(y, &sine, &cosine); // glibc: one reduction for both

        c[0] = cosine;
        c[1] = sine / y;
        c[2] = (1.0 - cosine) / x;
        c[3] = (y - sine) / (x * y);
        return;
    }
    const double y = std::sqrt(-x);
    const double sine = std::sinh(y);
    const double cosine = std::cosh(y);
    c[0] = cosine;
    c[1] = sine / y;
    c[2] = (cosine - 1.0) / -x;
    c[3] = (sine - y) / (-x * y);
}

bool orbit_from_perihelion(double perihelion_distance_au, double eccentricity, double perihelion_jd,
                           double node_deg, double perihelion_argument_deg, double inclination_deg,
                           double gm_au3_per_day2, UniversalOrbit* orbit) {
    const double given[] = {perihelion_distance_au,  eccentricity,    perihelion_jd,  node_deg,
                            perihelion_argument_deg, inclination_deg, gm_au3_per_day2};
    if (!all_finite(given, 7) || !(perihelion_distance_au > 0) || !(eccentricity >= 0) ||
        !(gm_au3_per_day2 > 0)) {
        return false;
    }
    orbit->perihelion_distance_au = perihelion_distance_au;
    orbit->eccentricity = eccentricity;
    orbit->gm_au3_per_day2 = gm_au3_per_day2;
    orbit->reference_jd = perihelion_jd;
    orbit->days_from_perihelion = 0.0;
    orbit->mean_motion_rad_per_day = 0.0;
    orbit->semi_major_axis_au = 0.0;
    orientation(node_deg, perihelion_argument_deg, inclination_deg, orbit);
    return true;
}

bool orbit_from_mean_anomaly(double semi_major_axis_au, double eccentricity,
                             double mean_anomaly_deg, double mean_motion_deg_per_day,
                             double epoch_jd, double node_deg, double perihelion_argument_deg,
                             double inclination_deg, UniversalOrbit* orbit) {
    const double given[] = {semi_major_axis_au,      eccentricity,   mean_anomaly_deg,
                            mean_motion_deg_per_day, epoch_jd,       node_deg,
                            perihelion_argument_deg, inclination_deg};
    if (!all_finite(given, 8) || !(semi_major_axis_au > 0) || !(eccentricity >= 0) ||
        !(eccentricity < 1) || !(mean_motion_deg_per_day > 0)) {
        return false;
    }
    const double n = mean_motion_deg_per_day * radians_per_degree;
    const double a = semi_major_axis_au;
    const double mu = n * n * a * a * a;
    // M within half a turn of 0, so the time from perihelion is the nearest.
    const double m = within_half_turn_deg(mean_anomaly_deg) * radians_per_degree;
    const double q = a * (1.0 - eccentricity);
    if (!std::isfinite(mu) || !(mu > 0) || !(q > 0)) {
        return false;
    }
    orbit->perihelion_distance_au = q;
    orbit->eccentricity = eccentricity;
    orbit->gm_au3_per_day2 = mu;
    orbit->reference_jd = epoch_jd;
    orbit->days_from_perihelion = m / n;
    orbit->mean_motion_rad_per_day = n;
    orbit->semi_major_axis_au = a;
    orientation(node_deg, perihelion_argument_deg, inclination_deg, orbit);
    return true;
}

bool universal_position(const UniversalOrbit& orbit, double tt_jd, double position[3],
                        double velocity[3]) {
    return universal_position_near(orbit, tt_jd, nullptr, position, velocity);
}

bool universal_position_near(const UniversalOrbit& orbit, double tt_jd, KeplerHint* hint,
                             double position[3], double velocity[3]) {
    const double q = orbit.perihelion_distance_au;
    const double e = orbit.eccentricity;
    const double mu = orbit.gm_au3_per_day2;
    const double beta = mu * (1.0 - e) / q; // mu / a, 0 on a parabola
    double elapsed = (tt_jd - orbit.reference_jd) + orbit.days_from_perihelion;
    if (!std::isfinite(elapsed)) {
        return false;
    }
    // An ellipse repeats: the time within half a period of the perihelion.
    if (beta > 0) {
        const double period = 2.0 * std::numbers::pi * (q / (1.0 - e)) / std::sqrt(beta);
        if (std::isfinite(period) && std::fabs(elapsed) > 0.5 * period) {
            elapsed -= period * std::nearbyint(elapsed / period);
        }
    }
    if (orbit.mean_motion_rad_per_day > 0 && e < eccentric_anomaly_e_max) {
        return eccentric_position(orbit, elapsed, position, velocity);
    }
    // F is odd in s: solve for the time's size and give s its sign.
    // At the perihelion itself s = 0, where c = 1, 1, 1/2, 1/6 and r = q.
    KeplerValues k = {{1.0, 1.0, 0.5, 1.0 / 6.0}, 0.0, q};
    double s = 0.0;
    if (elapsed != 0.0) {
        // From a solution on the same side of the perihelion, s moves at
        // ds/dt = 1 / r: the start is then off by a part in 1e8 or so.
        double start = 0.0;
        if (hint != nullptr && hint->valid && (hint->elapsed_days > 0) == (elapsed > 0)) {
            start = std::fabs(hint->s + (elapsed - hint->elapsed_days) / hint->radius_au);
        }
        if (!solve_universal(std::fabs(elapsed), q, e, mu, beta, start, &k, &s)) {
            return false;
        }
        s = std::copysign(s, elapsed);
        k.elapsed_days = std::copysign(k.elapsed_days, elapsed);
    }
    const double remaining_days = elapsed - k.elapsed_days;
    // Gauss's f and g from the perihelion state (q P, v0 Q), for the time
    // F(s) the solution settled on.
    // g = F(s) - mu s^3 c3 is written as q s c1, which it equals exactly:
    // far out the difference would cancel to nothing.  Likewise
    // g' = 1 - mu s^2 c2 / r = q c0 / r.
    const double v0 = std::sqrt(mu * (1.0 + e) / q);
    const double s2 = s * s;
    const double f = 1.0 - mu / q * s2 * k.c[2];
    const double g = q * s * k.c[1];
    const double f_rate = -mu / (k.radius_au * q) * s * k.c[1];
    const double g_rate = q * k.c[0] / k.radius_au;
    // The acceleration -mu r / |r|^3 carries the state over the remaining time.
    const double pull = -mu / (k.radius_au * k.radius_au * k.radius_au);
    const double dt = remaining_days;
    double motion[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double p = orbit.perihelion_direction[axis];
        const double m = orbit.motion_direction[axis];
        const double at_solution = f * q * p + g * v0 * m;
        const double moving = f_rate * q * p + g_rate * v0 * m;
        const double acceleration = pull * at_solution;
        position[axis] = at_solution + dt * (moving + 0.5 * dt * acceleration);
        motion[axis] = moving + dt * acceleration;
    }
    if (!all_finite(position, 3) || !all_finite(motion, 3)) {
        return false;
    }
    if (velocity != nullptr) {
        for (int axis = 0; axis < 3; ++axis) {
            velocity[axis] = motion[axis];
        }
    }
    if (hint != nullptr) {
        *hint = KeplerHint{true, k.elapsed_days, s, k.radius_au};
    }
    return true;
}

} // namespace orbpos
