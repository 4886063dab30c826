#include "propagate/gauss_radau.hpp"

#include "base/constants.hpp"
#include "propagate/double_pair.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orbpos {
namespace {

constexpr int terms = gauss_radau_nodes - 1; // b0..b6

// The fixed numbers of the method, from the spacings h: the reciprocals
// 1 / (h_n - h_j) of the divided differences, the coefficients of
// h^(m+1) in the Newton basis w_k(h) = h (h - h_1) ... (h - h_k) that turn
// the differences g into the power coefficients b, and the binomials that
// carry a step's polynomial over to the next.
struct RadauTables {
    std::array<std::array<double, gauss_radau_nodes>, gauss_radau_nodes> reciprocal{};
    std::array<std::array<double, terms>, terms> newton_to_power{}; // [k][m]
    std::array<std::array<double, terms + 1>, terms + 2> binomial{};
    // The integrals' factors of b_m: 1 / ((m + 2)(m + 3)) and 1 / (m + 2).
    std::array<double, terms> twice{};
    std::array<double, terms> once{};
};

RadauTables make_tables() {
    RadauTables t;
    for (int n = 1; n < gauss_radau_nodes; ++n) {
        for (int j = 0; j < n; ++j) {
            t.reciprocal[n][j] = 1.0 / (gauss_radau_spacings[n] - gauss_radau_spacings[j]);
        }
    }
    // w_{k+1}(h) = h (h - h_1) ... (h - h_k), its powers h^1..h^(k+1), in long double.
    long double poly[terms + 2] = {0.0L, 1.0L}; // h
    for (int k = 0; k < terms; ++k) {
        if (k > 0) {
            const long double root = gauss_radau_spacings[k];
            for (int p = k + 1; p >= 1; --p) {
                poly[p] = poly[p - 1] - root * poly[p];
            }
            poly[0] = 0.0L;
        }
        for (int m = 0; m <= k; ++m) {
            t.newton_to_power[k][m] = static_cast<double>(poly[m + 1]);
        }
    }
    for (int m = 0; m < terms; ++m) {
        const auto k = static_cast<double>(m + 2);
        t.twice[m] = 1.0 / (k * (k + 1));
        t.once[m] = 1.0 / k;
    }
    for (int j = 0; j < terms + 2; ++j) {
        t.binomial[j][0] = 1.0;
        for (int m = 1; m <= std::min(j, terms); ++m) {
            t.binomial[j][m] = t.binomial[j - 1][m - 1] + (m <= j - 1 ? t.binomial[j - 1][m] : 0.0);
        }
    }
    return t;
}

const RadauTables& tables() {
    static const RadauTables t = make_tables();
    return t;
}

// The coefficients' arrays of a state, b0..b6.
struct Coefficients {
    const double* b[terms];
};

Coefficients coefficients_of(const RadauState& s) {
    Coefficients c = {};
    for (int m = 0; m < terms; ++m) {
        c.b[m] = s.b[m].data();
    }
    return c;
}

// The step's two integrals of the acceleration at the fraction h, over
// dt^2 and dt: a0 h^2 / 2 + sum b_m h^(m+3) / ((m+2)(m+3)) and
// a0 h + sum b_m h^(m+2) / (m+2), without their leading powers of h,
// smallest terms first; coordinates i and on, as many as V holds.
template <class V>
void integrals(const RadauState& s, const Coefficients& c, std::size_t i, double h, V* twice,
               V* once) {
    const RadauTables& t = tables();
    V x = {};
    V v = {};
    for (int m = terms - 1; m >= 0; --m) {
        const V b = load_lanes<V>(c.b[m] + i);
        x = h * (x + b * t.twice[m]);
        v = h * (v + b * t.once[m]);
    }
    const V a0 = load_lanes<V>(s.a0.data() + i);
    *twice = a0 / 2.0 + x;
    *once = a0 + v;
}

// The positions and velocities at the fraction h of a step dt, into xs and
// vs; coordinates i and on, as many as V holds.
template <class V>
void at_fraction(RadauState* s, const Coefficients& c, std::size_t i, double h, double dt) {
    V twice = {};
    V once = {};
    integrals(*s, c, i, h, &twice, &once);
    const double hd = h * dt;
    const V x = load_lanes<V>(s->x.data() + i);
    const V v = load_lanes<V>(s->v.data() + i);
    store_lanes(s->xs.data() + i, x + (hd * v + hd * hd * twice));
    store_lanes(s->vs.data() + i, v + hd * once);
}

// The divided difference of node from the forces just evaluated, the
// coefficients' share of its change, and the largest change and force so
// far; coordinates i and on, as many as V holds.
template <class V>
void correct(RadauState* s, std::size_t i, int node, V* change, V* largest_force) {
    const RadauTables& t = tables();
    const int k = node - 1;
    const auto& r = t.reciprocal[static_cast<std::size_t>(node)];
    const V f = load_lanes<V>(s->f.data() + i);
    V value = (f - load_lanes<V>(s->a0.data() + i)) * r[0];
    for (int j = 1; j < node; ++j) {
        value = (value - load_lanes<V>(s->g[j - 1].data() + i)) * r[static_cast<std::size_t>(j)];
    }
    const V delta = value - load_lanes<V>(s->g[k].data() + i);
    store_lanes(s->g[k].data() + i, value);
    for (int m = 0; m <= k; ++m) {
        double* b = s->b[m].data() + i;
        store_lanes(
            b, load_lanes<V>(b) +
                   t.newton_to_power[static_cast<std::size_t>(k)][static_cast<std::size_t>(m)] *
                       delta);
    }
    if (k == terms - 1) {
        *change = max_abs_lanes(*change, delta);
    }
    *largest_force = max_abs_lanes(*largest_force, f);
}

// Adds an increment to a compensated sum (Kahan); as many sums as V holds.
template <class V> void add_compensated(double* sum, double* compensation, V increment) {
    const V total = load_lanes<V>(sum);
    const V y = increment - load_lanes<V>(compensation);
    const V t = total + y;
    store_lanes(compensation, (t - total) - y);
    store_lanes(sum, t);
}

// The state carried to the step's end; coordinates i and on, as many as V holds.
template <class V> void advance(RadauState* s, const Coefficients& c, std::size_t i, double dt) {
    V twice = {};
    V once = {};
    integrals(*s, c, i, 1.0, &twice, &once);
    const V v = load_lanes<V>(s->v.data() + i);
    add_compensated(s->x.data() + i, s->x_compensation.data() + i, dt * v + dt * dt * twice);
    add_compensated(s->v.data() + i, s->v_compensation.data() + i, dt * once);
}

// The power coefficients carried over from the last step, rescaled to a
// step q times as long (the polynomial of the last step continued past its
// end); none when the steps differ too much for the continuation to help.
void predict(RadauState* s, double q) {
    constexpr double ratio_max = 20.0;
    const bool usable = s->has_prediction && q > 0 && q < ratio_max;
    const RadauTables& t = tables();
    for (std::size_t i = 0; i < s->n; ++i) {
        double old[terms];
        for (int m = 0; m < terms; ++m) {
            old[m] = s->b[m][i];
        }
        double scale = q;
        for (int m = 0; m < terms; ++m) {
            double sum = 0.0;
            if (usable) {
                for (int j = m; j < terms; ++j) {
                    sum += t.binomial[j + 1][m + 1] * old[j];
                }
            }
            s->b[m][i] = sum * scale;
            scale *= q;
        }
    }
}

// The divided differences g of the coefficients b (the basis change back,
// triangular with a unit diagonal).
void differences_from_coefficients(RadauState* s) {
    const RadauTables& t = tables();
    for (std::size_t i = 0; i < s->n; ++i) {
        for (int k = terms - 1; k >= 0; --k) {
            double value = s->b[k][i];
            for (int kk = k + 1; kk < terms; ++kk) {
                value -= t.newton_to_power[kk][k] * s->g[kk][i];
            }
            s->g[k][i] = value;
        }
    }
}

double max_abs(const std::vector<double>& values) {
    double m = 0.0;
    for (double value : values) {
        m = std::max(m, std::fabs(value));
    }
    return m;
}

} // namespace

double radau_node_days(double t_days, double step_days, int node) {
    return t_days + gauss_radau_spacings[node] * step_days;
}

void radau_start(RadauState* state, std::size_t n, const double* x, const double* v) {
    RadauState& s = *state;
    s.n = n;
    s.x.assign(x, x + n);
    s.v.assign(v, v + n);
    s.x_compensation.assign(n, 0.0);
    s.v_compensation.assign(n, 0.0);
    for (int m = 0; m < terms; ++m) {
        s.b[m].assign(n, 0.0);
        s.g[m].assign(n, 0.0);
    }
    s.a0.assign(n, 0.0);
    s.xs.assign(n, 0.0);
    s.vs.assign(n, 0.0);
    s.f.assign(n, 0.0);
    s.a0_known = false;
    s.has_prediction = false;
    s.previous_step_days = 0.0;
}

RadauOutcome radau_step(RadauState* state, const RadauForce& force, double t_days, double step_days,
                        double least_days, double* next_days, long* passes) {
    RadauState& s = *state;
    const double dt = step_days;
    if (!s.a0_known) {
        if (!force(t_days, s.x.data(), s.v.data(), s.a0.data())) {
            return RadauOutcome::failed;
        }
        s.a0_known = true;
    }
    if (s.previous_step_days != 0.0) {
        predict(&s, dt / s.previous_step_days);
    }
    differences_from_coefficients(&s);
    const Coefficients c = coefficients_of(s);
    const std::size_t paired = s.n - s.n % 2; // the coordinates taken two at a time
    double change_before = std::numeric_limits<double>::infinity();
    double largest_force = max_abs(s.a0);
    for (int pass = 0; pass < gauss_radau_passes_max; ++pass) {
        if (passes != nullptr) {
            ++*passes;
        }
        DoublePair change_pairs = {};
        DoublePair largest_pairs = {};
        double change = 0.0;
        for (int node = 1; node < gauss_radau_nodes; ++node) {
            const double h = gauss_radau_spacings[node];
            for (std::size_t i = 0; i < paired; i += 2) {
                at_fraction<DoublePair>(&s, c, i, h, dt);
            }
            for (std::size_t i = paired; i < s.n; ++i) {
                at_fraction<double>(&s, c, i, h, dt);
            }
            if (!force(radau_node_days(t_days, dt, node), s.xs.data(), s.vs.data(), s.f.data())) {
                return RadauOutcome::failed;
            }
            for (std::size_t i = 0; i < paired; i += 2) {
                correct(&s, i, node, &change_pairs, &largest_pairs);
            }
            for (std::size_t i = paired; i < s.n; ++i) {
                correct(&s, i, node, &change, &largest_force);
            }
        }
        change = std::max(change, max_of_lanes(change_pairs));
        largest_force = std::max(largest_force, max_of_lanes(largest_pairs));
        const double relative = largest_force > 0 ? change / largest_force : 0.0;
        // Converged, or the corrections no longer shrink: rounding's floor.
        if (relative < gauss_radau_converged || (pass > 1 && relative >= change_before)) {
            break;
        }
        change_before = relative;
    }
    const double b6 = max_abs(s.b[terms - 1]);
    const double measure = largest_force > 0 ? b6 / largest_force : 0.0;
    double next = dt / gauss_radau_safety;
    if (measure > 0 && std::isfinite(measure)) {
        next = dt * std::pow(gauss_radau_epsilon / measure, 1.0 / 7.0);
    }
    if (!std::isfinite(measure)) {
        next = dt * gauss_radau_safety;
    }
    if (std::fabs(next) < gauss_radau_safety * std::fabs(dt) && std::fabs(dt) > least_days) {
        // Too long a step: again from the same start, its polynomial scaled.
        const double q = next / dt;
        for (std::size_t i = 0; i < s.n; ++i) {
            double scale = q;
            for (int m = 0; m < terms; ++m) {
                s.b[m][i] *= scale;
                scale *= q;
            }
        }
        s.previous_step_days = 0.0;
        s.has_prediction = true;
        *next_days = next;
        return RadauOutcome::rejected;
    }
    if (std::fabs(next) > std::fabs(dt) / gauss_radau_safety) {
        next = dt / gauss_radau_safety;
    }
    for (std::size_t i = 0; i < paired; i += 2) {
        advance<DoublePair>(&s, c, i, dt);
    }
    for (std::size_t i = paired; i < s.n; ++i) {
        advance<double>(&s, c, i, dt);
    }
    s.a0_known = false;
    s.has_prediction = true;
    s.previous_step_days = dt;
    *next_days = next;
    return RadauOutcome::accepted;
}

} // namespace orbpos
