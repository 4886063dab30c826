/*
 * Interpolates the Earth's position and velocity, and its orientation if asked for, from samples
 * at evenly spaced dates counted from an origin. observer_grid_begin sets the origin and empties
 * the grid, so it comes before observer_grid_samples, which sums the eight points around its date
 * by weight. Points are computed when first needed and kept, so a lookup may write to the grid.
 */
#include "sky/observer_grid.hpp"

#include <cmath>
#include <cstddef>

namespace orbpos {
namespace {

// The first of the eight points of the interval [k, k + 1] is k - 3.
constexpr int points_before = observer_grid_points / 2 - 1;

// A slot that is empty or holds another index is recomputed in place, so the reference lasts only
// until a later call reuses the slot.
const ObserverGridPoint& point_at(ObserverGrid& grid, std::int64_t index) {
    // The second remainder brings a negative index into range: -1 gives the last slot.
    const auto slot = static_cast<std::size_t>(((index % observer_grid_kept) + observer_grid_kept) %
                                               observer_grid_kept);
    ObserverGridPoint& point = grid.points[slot];
    if (!point.filled || point.index != index) {
        const double offset = static_cast<double>(index) * observer_grid_step_days;
        point.earth = sample_earth(grid.origin_tt_jd, offset);
        if (grid.rotation) {
            point.rotation = sample_rotation(grid.origin_tt_jd, offset);
        }
        point.index = index;
        point.filled = true;
    }
    return point;
}

// Lagrange's weights of the points -3 .. 4 at s (in steps from point 0).
void lagrange_weights(double s, double weights[observer_grid_points]) {
    for (int j = 0; j < observer_grid_points; ++j) {
        double w = 1;
        for (int m = 0; m < observer_grid_points; ++m) {
            if (m != j) {
                // The factor is 0 at point m and 1 at point j, so s = 0 gives j = 3 all the
                // weight.
                w *= (s - (m - points_before)) / static_cast<double>(j - m);
            }
        }
        weights[j] = w;
    }
}

void add_weighted(double* sum, const double* value, int count, double weight) {
    for (int i = 0; i < count; ++i) {
        sum[i] += weight * value[i];
    }
}

} // namespace

void observer_grid_begin(ObserverGrid& grid, double origin_tt_jd, bool rotation) {
    grid.origin_tt_jd = origin_tt_jd;
    grid.rotation = rotation;
    for (ObserverGridPoint& point : grid.points) {
        point.filled = false;
    }
}

void observer_grid_samples(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth,
                           RotationSample* rotation) {
    // The large day numbers cancel first, which keeps the digits of tt_jd2.
    const double steps = ((tt_jd1 - grid.origin_tt_jd) + tt_jd2) / observer_grid_step_days;
    // Rounds down before the origin too: -0.25 steps gives k = -1 and s = 0.75.
    const double floor_steps = std::floor(steps);
    const auto k = static_cast<std::int64_t>(floor_steps);
    double weights[observer_grid_points];
    lagrange_weights(steps - floor_steps, weights);
    *earth = EarthSample{};
    *rotation = RotationSample{};
    for (int j = 0; j < observer_grid_points; ++j) {
        const ObserverGridPoint& point = point_at(grid, k + j - points_before);
        add_weighted(&earth->helio_au[0], &point.earth.helio_au[0], 3, weights[j]);
        add_weighted(&earth->helio_au_per_day[0], &point.earth.helio_au_per_day[0], 3, weights[j]);
        add_weighted(&earth->bary_au[0], &point.earth.bary_au[0], 3, weights[j]);
        add_weighted(&earth->bary_au_per_day[0], &point.earth.bary_au_per_day[0], 3, weights[j]);
        if (grid.rotation) {
            // The nine elements are interpolated separately, so the matrix is orthogonal only to
            // the interpolation's accuracy.
            add_weighted(&rotation->npb[0][0], &point.rotation.npb[0][0], 9, weights[j]);
            rotation->equation_origins_rad += weights[j] * point.rotation.equation_origins_rad;
        }
    }
}

} // namespace orbpos
