// The Earth and its orientation over a span of dates, from a grid: eraEpv00
// and eraPnm06a once a day, and Lagrange's interpolation between, so rows
// closer than a day do not each pay for the series.
#pragma once

#include "sky/observer.hpp"

#include <cstdint>

namespace orbpos {

// The grid's spacing, days, and the points each interpolation uses: eight
// points a day apart leave at most 1.4 m in the Earth's position (0.04 mas
// for a body at 0.05 au) and 0.01 mas in the matrix, measured at 60 dates
// of 2026-2028 (six points left 17 m and 0.04 mas).
inline constexpr double observer_grid_step_days = 1.0;
inline constexpr int observer_grid_points = 8;

// Grid points kept: those of one interpolation and two more, so a span's
// rows, moving forward, compute each point once.
inline constexpr int observer_grid_kept = 10;

struct ObserverGridPoint {
    std::int64_t index; // the point's date is origin + index * step
    bool filled;
    EarthSample earth;
    RotationSample rotation;
};

struct ObserverGrid {
    double origin_tt_jd; // TT, days
    bool rotation;       // whether the orientation is interpolated too
    ObserverGridPoint points[observer_grid_kept];
};

// A grid whose points lie at origin + k days.
//   origin_tt_jd  TT, days: the span's first date
//   rotation      whether the orientation is needed (needs_rotation)
void observer_grid_begin(ObserverGrid& grid, double origin_tt_jd, bool rotation);

// The Earth (and, if the grid keeps it, the orientation) at a date,
// interpolated from the eight points around it.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
void observer_grid_samples(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth,
                           RotationSample* rotation);

} // namespace orbpos
