#include "astrometry/observer_grid.hpp"

#include "astrometry/sky_kernel.hpp"
#include "base/console_break.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

namespace orbpos {
namespace {

// The first of the points around the interval [k, k + 1] is k - before:
// as many on each side.
constexpr int earth_before = earth_grid_points / 2 - 1;
constexpr int rotation_before = rotation_grid_points / 2 - 1;

// 1 / (j - m) for the points j, m of one interpolation (0 where j = m).
template <int Points> constexpr std::array<std::array<double, Points>, Points> inverse_gaps() {
    std::array<std::array<double, Points>, Points> table = {};
    for (int j = 0; j < Points; ++j) {
        for (int m = 0; m < Points; ++m) {
            table[j][m] = j == m ? 0.0 : 1.0 / static_cast<double>(j - m);
        }
    }
    return table;
}

// Of each point j: 1 / prod over m != j of (j - m), Lagrange's scale, and
// the sum over m != j of 1 / (j - m), its polynomial's logarithmic
// derivative at j.
struct LagrangeConstants {
    std::array<double, earth_grid_points> scale;
    std::array<double, earth_grid_points> gap_sum;
};

constexpr LagrangeConstants earth_lagrange_constants() {
    LagrangeConstants constants = {};
    for (int j = 0; j < earth_grid_points; ++j) {
        double product = 1;
        double sum = 0;
        for (int m = 0; m < earth_grid_points; ++m) {
            if (m != j) {
                product *= static_cast<double>(j - m);
                sum += 1.0 / static_cast<double>(j - m);
            }
        }
        constants.scale[j] = 1.0 / product;
        constants.gap_sum[j] = sum;
    }
    return constants;
}

constexpr LagrangeConstants earth_constants = earth_lagrange_constants();
constexpr auto rotation_inverse_gaps = inverse_gaps<rotation_grid_points>();

std::size_t slot_of(std::int64_t index, int kept) {
    return static_cast<std::size_t>(((index % kept) + kept) % kept);
}

bool holds_earth_point(const ObserverGrid& grid, std::int64_t index) {
    const EarthGridPoint& point = grid.earth_points[slot_of(index, earth_grid_kept)];
    return point.filled && point.index == index;
}

void fill_earth_point(ObserverGrid& grid, std::int64_t index) {
    EarthGridPoint& point = grid.earth_points[slot_of(index, earth_grid_kept)];
    point.earth = sample_earth(grid.origin_tt_jd1, grid.origin_tt_jd2 + static_cast<double>(index) *
                                                                            earth_grid_step_days);
    point.index = index;
    point.filled = true;
}

const EarthSample& earth_point(ObserverGrid& grid, std::int64_t index) {
    if (!holds_earth_point(grid, index)) {
        fill_earth_point(grid, index);
    }
    return grid.earth_points[slot_of(index, earth_grid_kept)].earth;
}

// The slot of a row's orientation: the row's number from the origin, or -1
// for a date too far for a row of the span.
std::int64_t row_rotation_slot(const ObserverGrid& grid, double tt_jd1, double tt_jd2) {
    const double steps =
        ((tt_jd1 - grid.origin_tt_jd1) + (tt_jd2 - grid.origin_tt_jd2)) / grid.step_days;
    if (!(std::fabs(steps) < 1e15)) {
        return -1;
    }
    return static_cast<std::int64_t>(slot_of(std::llround(steps), row_rotations_kept));
}

void fill_row_rotation(ObserverGrid& grid, std::int64_t slot) {
    RowRotation& row = grid.row_rotations[slot];
    row.rotation = sample_rotation(row.tt_jd1, row.tt_jd2);
    row.filled.store(true, std::memory_order_release);
    row.filled.notify_all();
}

// Takes and computes jobs until none is left.
void take_jobs(ObserverAhead* ahead) {
    for (;;) {
        const int i = ahead->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= ahead->count) {
            return;
        }
        if (i < ahead->earth_count) {
            fill_earth_point(*ahead->grid, ahead->missing[i]);
        } else {
            fill_row_rotation(*ahead->grid, ahead->rotation_slots[i - ahead->earth_count]);
        }
        if (ahead->done.fetch_add(1, std::memory_order_release) + 1 == ahead->count) {
            ahead->done.notify_all();
        }
    }
}

const RotationSample& rotation_point(ObserverGrid& grid, std::int64_t index) {
    RotationGridPoint& point = grid.rotation_points[slot_of(index, rotation_grid_kept)];
    if (!point.filled || point.index != index) {
        point.rotation =
            sample_rotation(grid.origin_tt_jd1, grid.origin_tt_jd2 + static_cast<double>(index) *
                                                                         rotation_grid_step_days);
        point.index = index;
        point.filled = true;
    }
    return point.rotation;
}

// The orientation at a row's date: computed ahead where it was, for that
// date exactly.
RotationSample row_rotation(ObserverGrid& grid, double tt_jd1, double tt_jd2) {
    if (std::isfinite(grid.step_days)) {
        const std::int64_t slot = row_rotation_slot(grid, tt_jd1, tt_jd2);
        if (slot >= 0) {
            RowRotation& row = grid.row_rotations[slot];
            if (row.tt_jd1 == tt_jd1 && row.tt_jd2 == tt_jd2) {
                // Some microseconds at most: the threads take the rows in order.
                while (!row.filled.load(std::memory_order_acquire)) {
                    row.filled.wait(false, std::memory_order_acquire);
                }
                return row.rotation;
            }
        }
    }
    return sample_rotation(tt_jd1, tt_jd2);
}

// A date as the grid's interval k and the fraction s of a step into it.
struct GridPlace {
    std::int64_t interval;
    double fraction;
};

GridPlace grid_place(const ObserverGrid& grid, double tt_jd1, double tt_jd2, double step_days) {
    const double steps =
        ((tt_jd1 - grid.origin_tt_jd1) + (tt_jd2 - grid.origin_tt_jd2)) / step_days;
    const double floor_steps = std::floor(steps);
    return {static_cast<std::int64_t>(floor_steps), steps - floor_steps};
}

void add_weighted(double* sum, const double* value, int count, double weight) {
    for (int i = 0; i < count; ++i) {
        sum[i] += weight * value[i];
    }
}

// Hermite's interpolation at s (in steps from point 0 of the interval)
// through the points -7 .. 8: the position from the points' positions
// (weights value) and velocities times the step (weights slope), and the
// velocity from the weights' derivatives in s, over the step.  Each
// Lagrange polynomial and its derivative come from the products of the
// factors (s - m) before and after its point, with no division.
void interpolate_earth(ObserverGrid& grid, const GridPlace& place, EarthSample* earth) {
    constexpr int n = earth_grid_points;
    const double s = place.fraction;
    const double h = earth_grid_step_days;
    double before[n];
    double before_rate[n];
    double after[n];
    double after_rate[n];
    before[0] = 1;
    before_rate[0] = 0;
    for (int j = 1; j < n; ++j) {
        const double factor = s - (j - 1 - earth_before);
        before_rate[j] = before_rate[j - 1] * factor + before[j - 1];
        before[j] = before[j - 1] * factor;
    }
    after[n - 1] = 1;
    after_rate[n - 1] = 0;
    for (int j = n - 2; j >= 0; --j) {
        const double factor = s - (j + 1 - earth_before);
        after_rate[j] = after_rate[j + 1] * factor + after[j + 1];
        after[j] = after[j + 1] * factor;
    }
    *earth = EarthSample{};
    for (int j = 0; j < n; ++j) {
        const double lagrange = earth_constants.scale[j] * before[j] * after[j];
        const double lagrange_rate =
            earth_constants.scale[j] * (before_rate[j] * after[j] + before[j] * after_rate[j]);
        const double gap_sum = earth_constants.gap_sum[j];
        const double d = s - (j - earth_before);
        const double square = lagrange * lagrange;
        const double lean = 1 - 2 * gap_sum * d;
        const double value = lean * square;
        const double slope = d * square * h;
        const double value_rate = (-2 * gap_sum * square + lean * 2 * lagrange * lagrange_rate) / h;
        const double slope_rate = square + 2 * d * lagrange * lagrange_rate;

        const EarthSample& point = earth_point(grid, place.interval + j - earth_before);
        for (int i = 0; i < 3; ++i) {
            earth->helio_au[i] += value * point.helio_au[i] + slope * point.helio_au_per_day[i];
            earth->bary_au[i] += value * point.bary_au[i] + slope * point.bary_au_per_day[i];
            earth->helio_au_per_day[i] +=
                value_rate * point.helio_au[i] + slope_rate * point.helio_au_per_day[i];
            earth->bary_au_per_day[i] +=
                value_rate * point.bary_au[i] + slope_rate * point.bary_au_per_day[i];
        }
    }
}

// Lagrange's interpolation at s through the points -3 .. 4.
void interpolate_rotation(ObserverGrid& grid, const GridPlace& place, RotationSample* rotation) {
    *rotation = RotationSample{};
    for (int j = 0; j < rotation_grid_points; ++j) {
        double weight = 1;
        for (int m = 0; m < rotation_grid_points; ++m) {
            if (m != j) {
                weight *= (place.fraction - (m - rotation_before)) * rotation_inverse_gaps[j][m];
            }
        }
        const RotationSample& point = rotation_point(grid, place.interval + j - rotation_before);
        add_weighted(&rotation->npb[0][0], &point.npb[0][0], 9, weight);
        rotation->equation_origins_rad += weight * point.equation_origins_rad;
    }
}

} // namespace

void observer_grid_begin(ObserverGrid& grid, double origin_tt_jd1, double origin_tt_jd2,
                         double step_days, bool rotation_needed, SkyKernel* kernel,
                         double last_tt_jd) {
    grid.origin_tt_jd1 = origin_tt_jd1;
    grid.origin_tt_jd2 = origin_tt_jd2;
    grid.step_days = step_days;
    grid.kernel = kernel;
    const bool kernel_throughout = kernel != nullptr &&
                                   sky_kernel_covers(*kernel, origin_tt_jd1, origin_tt_jd2) &&
                                   sky_kernel_covers(*kernel, last_tt_jd, 0.0);
    grid.rotation_needed = rotation_needed;
    grid.earth_grid = step_days < earth_grid_step_days && !kernel_throughout;
    grid.rotation_grid = rotation_needed && step_days < rotation_grid_step_days;
    for (EarthGridPoint& point : grid.earth_points) {
        point.filled = false;
    }
    for (RotationGridPoint& point : grid.rotation_points) {
        point.filled = false;
    }
    for (RowRotation& row : grid.row_rotations) {
        row.tt_jd1 = std::numeric_limits<double>::quiet_NaN();
        row.tt_jd2 = std::numeric_limits<double>::quiet_NaN();
        row.filled.store(false, std::memory_order_relaxed);
    }
}

namespace {

// The Earth's points the rows interpolate from and the grid does not hold.
void list_earth_points(ObserverGrid& grid, ObserverAhead& ahead, const AheadRows& rows) {
    ahead.earth_count = 0;
    if (!grid.earth_grid) {
        return;
    }
    const int last_row = rows.count - 1;
    const GridPlace first = grid_place(grid, rows.tt_jd1[0], rows.tt_jd2[0], earth_grid_step_days);
    const GridPlace last =
        grid_place(grid, rows.tt_jd1[last_row], rows.tt_jd2[last_row], earth_grid_step_days);
    const std::int64_t from = first.interval - earth_before;
    const std::int64_t to = std::min<std::int64_t>(
        last.interval + (earth_grid_points - 1 - earth_before), from + earth_grid_ahead_points - 1);
    for (std::int64_t index = from; index <= to; ++index) {
        if (!holds_earth_point(grid, index)) {
            ahead.missing[ahead.earth_count++] = index;
        }
    }
}

// The rows' own orientations, where no grid serves them: each slot given
// its date before any thread starts.
int list_row_rotations(ObserverGrid& grid, ObserverAhead& ahead, const AheadRows& rows) {
    if (!grid.rotation_needed || grid.rotation_grid || !std::isfinite(grid.step_days)) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < rows.count && i < earth_grid_ahead_rows; ++i) {
        const std::int64_t slot = row_rotation_slot(grid, rows.tt_jd1[i], rows.tt_jd2[i]);
        if (slot < 0) {
            continue;
        }
        RowRotation& row = grid.row_rotations[slot];
        row.tt_jd1 = rows.tt_jd1[i];
        row.tt_jd2 = rows.tt_jd2[i];
        row.filled.store(false, std::memory_order_relaxed);
        ahead.rotation_slots[count++] = slot;
    }
    return count;
}

} // namespace

void observer_grid_start_ahead(ObserverGrid& grid, ObserverAhead& ahead, const AheadRows& rows,
                               int threads) {
    observer_grid_join_ahead(ahead);
    ahead.grid = &grid;
    ahead.earth_count = 0;
    ahead.count = 0;
    ahead.next.store(0, std::memory_order_relaxed);
    ahead.done.store(0, std::memory_order_relaxed);
    if (rows.count < 1) {
        return;
    }
    list_earth_points(grid, ahead, rows);
    const int rotations = list_row_rotations(grid, ahead, rows);
    ahead.count = ahead.earth_count + rotations;
    if (ahead.count == 0) {
        return;
    }
    const int most = rotations > 0 ? rotation_ahead_threads_max : earth_ahead_threads_max;
    const int workers =
        std::clamp(std::min(threads, ahead.count / earth_points_per_thread_min), 1, most);
    // The workers hold the breaks off: a break reaches the rows' thread.
    const BreaksHeld blocked;
    try {
        for (; ahead.running < workers; ++ahead.running) {
            ahead.threads[ahead.running] = std::thread(take_jobs, &ahead);
        }
    } catch (const std::system_error&) {
        // Fewer threads: observer_grid_finish_ahead takes the rest.
    } catch (const std::bad_alloc&) {
        // The same where a thread's own state cannot be had.
    }
    if (ahead.running == 0) {
        // The rows may wait for their orientations: no thread would come.
        observer_grid_finish_ahead(ahead);
    }
}

bool observer_grid_rotations_alone(const ObserverGrid& grid) {
    return !grid.earth_grid && grid.rotation_needed && !grid.rotation_grid &&
           std::isfinite(grid.step_days);
}

void observer_grid_finish_ahead(ObserverAhead& ahead) {
    if (ahead.count == 0) {
        return;
    }
    take_jobs(&ahead);
    // The last jobs taken by other threads: tens of microseconds each.
    for (int done = ahead.done.load(std::memory_order_acquire); done < ahead.count;
         done = ahead.done.load(std::memory_order_acquire)) {
        ahead.done.wait(done, std::memory_order_acquire);
    }
}

void observer_grid_join_ahead(ObserverAhead& ahead) {
    for (int i = 0; i < ahead.running; ++i) {
        ahead.threads[i].join();
    }
    ahead.running = 0;
}

bool observer_grid_earth(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth) {
    if (grid.kernel != nullptr && sky_kernel_covers(*grid.kernel, tt_jd1, tt_jd2)) {
        if (!kernel_earth_sample(grid.kernel, tt_jd1, tt_jd2, earth)) {
            return false;
        }
    } else if (!grid.earth_grid) {
        *earth = sample_earth(tt_jd1, tt_jd2);
    } else {
        const GridPlace place = grid_place(grid, tt_jd1, tt_jd2, earth_grid_step_days);
        // A date on a point is that point: the series itself.
        if (place.fraction == 0) {
            *earth = earth_point(grid, place.interval);
        } else {
            interpolate_earth(grid, place, earth);
        }
    }
    return true;
}

bool observer_grid_samples(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth,
                           RotationSample* rotation) {
    if (!observer_grid_earth(grid, tt_jd1, tt_jd2, earth)) {
        return false;
    }
    *rotation = RotationSample{};
    if (!grid.rotation_needed) {
        return true;
    }
    if (!grid.rotation_grid) {
        *rotation = row_rotation(grid, tt_jd1, tt_jd2);
        return true;
    }
    const GridPlace place = grid_place(grid, tt_jd1, tt_jd2, rotation_grid_step_days);
    if (place.fraction == 0) {
        *rotation = rotation_point(grid, place.interval);
    } else {
        interpolate_rotation(grid, place, rotation);
    }
    return true;
}

} // namespace orbpos
