// The Earth and its orientation over a span of dates, from grids: eraEpv00
// every few days and eraPnm06a once a day, interpolated between, so rows
// closer than a grid's points do not each pay for the series.
#pragma once

#include "sky/observer.hpp"

#include <cstdint>

namespace orbpos {

// The Earth's grid: eraEpv00's position and velocity every four days, and
// Hermite's interpolation through sixteen of them (the position a
// polynomial matching both at each point, the velocity its derivative).
// Measured against the series at 3,000 dates in each of the years 1000,
// 1900, 2026 and 2500: at most 2.4 m and 0.02 mm/s (0.07 mas for a body at
// 0.05 au; 4.5-day points left 20 m, twelve points 7.4 m).  The series
// has terms down to about nine days, so a wider grid fails fast.
inline constexpr double earth_grid_step_days = 4.0;
inline constexpr int earth_grid_points = 16;

// The orientation's grid: eraPnm06a once a day, Lagrange's interpolation
// through eight points: at most 0.01 mas in the matrix (the nutation has
// terms of 9 and 14 days; Hermite's form would need its rate).
inline constexpr double rotation_grid_step_days = 1.0;
inline constexpr int rotation_grid_points = 8;

// Points kept: those of one interpolation and two more, so a span's rows,
// moving forward, compute each point once.
inline constexpr int earth_grid_kept = earth_grid_points + 2;
inline constexpr int rotation_grid_kept = rotation_grid_points + 2;

struct EarthGridPoint {
    std::int64_t index; // the point's date is origin + index * step
    bool filled;
    EarthSample earth;
};

struct RotationGridPoint {
    std::int64_t index;
    bool filled;
    RotationSample rotation;
};

struct ObserverGrid {
    double origin_tt_jd1; // TT, two-part Julian Day, days: point 0
    double origin_tt_jd2;
    bool rotation_needed; // whether the orientation is wanted at all
    bool earth_grid;      // the Earth interpolated (else computed at each date)
    bool rotation_grid;   // the orientation interpolated (else computed)
    EarthGridPoint earth_points[earth_grid_kept];
    RotationGridPoint rotation_points[rotation_grid_kept];
};

// A grid for rows step_days apart from the origin: each of the Earth and
// the orientation is interpolated where its grid's points are closer than
// the rows, else computed at each row's date.  The first row lies on
// point 0, so it is the series at its date, as a date alone is.
//   origin_tt_jd1, origin_tt_jd2  TT, two-part Julian Day, days: the
//                    span's first date as its rows give it
//   step_days        the rows' step, days (infinity for one date)
//   rotation_needed  whether the orientation is needed (needs_rotation)
void observer_grid_begin(ObserverGrid& grid, double origin_tt_jd1, double origin_tt_jd2,
                         double step_days, bool rotation_needed);

// The Earth, and the orientation if the grid needs it, at a date.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
void observer_grid_samples(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth,
                           RotationSample* rotation);

} // namespace orbpos
