// The Earth and its orientation over a span of dates, from grids: eraEpv00
// every few days and eraPnm06a once a day, interpolated between, so rows
// closer than a grid's points do not each pay for the series; rows further
// apart compute theirs ahead, several at once.
#pragma once

#include "astrometry/observer.hpp"

#include <atomic>
#include <cstdint>
#include <thread>

namespace orbpos {

// The Earth's grid: eraEpv00's position and velocity every four days, and
// Hermite's interpolation through sixteen of them (the position a
// polynomial matching both at each point, the velocity its derivative).
// It follows the series within 3 m and 0.03 mm/s over the years 1000-2500
// (SkyGrid.EarthWithinThreeMetresOfTheSeries), 0.06 mas for a body at
// 0.05 au.  The series has terms down to about nine days, which bounds the
// step from above.
inline constexpr double earth_grid_step_days = 4.0;
inline constexpr int earth_grid_points = 16;

// The orientation's grid: eraPnm06a once a day, Lagrange's interpolation
// through eight points: at most 0.01 mas in the matrix (the nutation has
// terms of 9 and 14 days; Hermite's form would need its rate).
inline constexpr double rotation_grid_step_days = 1.0;
inline constexpr int rotation_grid_points = 8;

// Points kept: for the Earth, those of two runs of rows computed ahead
// (1024 rows less than four days apart reach 1040 points: the rows being
// computed and the next, whose points are computed meanwhile); for the
// orientation those of one interpolation and two more.  A span's rows,
// moving forward, compute each point once.
inline constexpr int earth_grid_ahead_rows = 1024;
inline constexpr int earth_grid_ahead_points = earth_grid_ahead_rows + earth_grid_points + 48;
inline constexpr int earth_grid_kept = 2 * earth_grid_ahead_points;
inline constexpr int rotation_grid_kept = rotation_grid_points + 2;

// The fewest of the Earth's points worth a thread of their own (a point
// costs some 35 microseconds, a thread's start some 20), and the most
// threads that compute them: beyond four, the threads wait for one another
// more than they gain (bench/sky.sh).
inline constexpr int earth_points_per_thread_min = 4;
inline constexpr int earth_ahead_threads_max = 4;

// Rows a day or more apart that need the orientation have no grid: each
// pays eraPnm06a at its own date (some 37 microseconds with eraS06, seven
// times the rest of a row).  Those of the next run of rows are computed
// ahead on threads of their own, as many as the processors up to sixteen:
// each is independent of the others and of the Earth's points.
inline constexpr int rotation_ahead_threads_max = 16;
inline constexpr int ahead_threads_max = rotation_ahead_threads_max;
inline constexpr int row_rotations_kept = 2 * earth_grid_ahead_rows;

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

// The orientation at one row's own date, TT, two-part Julian Day, as the
// row computes it (kept only where it is that date exactly).  The dates
// are written before the threads start; filled is set once the rotation
// is, by the thread that computes it.
struct RowRotation {
    double tt_jd1;
    double tt_jd2;
    std::atomic<bool> filled;
    RotationSample rotation;
};

struct ObserverGrid {
    double origin_tt_jd1; // TT, two-part Julian Day, days: point 0
    double origin_tt_jd2;
    double step_days;     // the rows' step, days (infinity for one date)
    SkyKernel* kernel;    // the planetary kernel, or nullptr
    bool rotation_needed; // whether the orientation is wanted at all
    bool earth_grid;      // the Earth interpolated (else computed at each date)
    bool rotation_grid;   // the orientation interpolated (else computed)
    EarthGridPoint earth_points[earth_grid_kept];
    RotationGridPoint rotation_points[rotation_grid_kept];
    // Without the orientation's grid: the rows' own, in the slot of their
    // row's number (from the origin, in steps) modulo row_rotations_kept.
    RowRotation row_rotations[row_rotations_kept];
};

// A grid for rows step_days apart from the origin: each of the Earth and
// the orientation is interpolated where its grid's points are closer than
// the rows, else computed at each row's date.  The first row lies on
// point 0, so it is the series at its date, as a date alone is.  At dates
// the kernel covers, the Earth is the kernel's at the date itself (some
// 0.3 us, against 20 us for a point of the series): where it covers the
// whole span the Earth has no grid, and where it covers a part the grid's
// points serve only the dates outside it.
//   origin_tt_jd1, origin_tt_jd2  TT, two-part Julian Day, days: the
//                    span's first date as its rows give it
//   step_days        the rows' step, days (infinity for one date)
//   rotation_needed  whether the orientation is needed (needs_rotation)
//   kernel           the planetary kernel, or nullptr; kept by the grid
//   last_tt_jd       the span's last date, TT, Julian Day, days (read
//                    with a kernel only)
void observer_grid_begin(ObserverGrid& grid, double origin_tt_jd1, double origin_tt_jd2,
                         double step_days, bool rotation_needed, SkyKernel* kernel = nullptr,
                         double last_tt_jd = 0);

// The Earth's points and the rows' orientations being computed ahead of
// the rows, on threads of their own, and the threads.  Each is taken by the
// first thread, the caller's included, that reaches it: the Earth's points
// first (jobs below earth_count), then the orientations.
struct ObserverAhead {
    std::thread threads[ahead_threads_max];
    int running; // threads started and not yet joined
    ObserverGrid* grid;
    std::int64_t missing[earth_grid_ahead_points];
    int earth_count;
    std::int64_t rotation_slots[earth_grid_ahead_rows];
    int count;             // all the jobs: the Earth's points, then the orientations
    std::atomic<int> next; // the first job not yet taken
    std::atomic<int> done; // the jobs done
};

// The dates of a run of rows, TT, two-part Julian Days, days, as the rows
// compute them: at most earth_grid_ahead_rows, at least one.
struct AheadRows {
    const double* tt_jd1;
    const double* tt_jd2;
    int count;
};

// Starts computing, on up to `threads` threads of their own, what the rows
// from the first date to the last need and the grid does not hold: the
// Earth's points they interpolate from and, where the orientation has no
// grid, each row's orientation.  The series are a span's main cost and
// independent of each other, so they are computed while the rows before
// them are.  Until observer_grid_finish_ahead, the grid may be read only
// for rows and points it held before, at most earth_grid_ahead_rows rows
// and earth_grid_ahead_points points before the first date's.
//   rows     the run's dates
//   threads  the threads to start, at least 1
void observer_grid_start_ahead(ObserverGrid& grid, ObserverAhead& ahead, const AheadRows& rows,
                               int threads);

// Computes the points of observer_grid_start_ahead that no thread has
// taken yet, then waits until every point is computed.  A thread that has
// not started by then finds nothing left; it is waited for at the next
// start, or by observer_grid_join_ahead.
void observer_grid_finish_ahead(ObserverAhead& ahead);

// The Earth alone at a date, as observer_grid_samples gives it.
bool observer_grid_earth(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth);

// Whether the jobs of a start are the rows' orientations alone, which the
// rows wait for one by one (no need to finish the start first).
bool observer_grid_rotations_alone(const ObserverGrid& grid);

// Waits for the threads of the last start to end (after finishing it).
void observer_grid_join_ahead(ObserverAhead& ahead);

// The Earth, and the orientation if the grid needs it, at a date: a row's
// orientation computed ahead where it is of that date exactly, waited for
// where a thread is still computing it.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
// Returns false where the kernel covers the date and cannot be read (the
// kernel is failed, with its reason).
bool observer_grid_samples(ObserverGrid& grid, double tt_jd1, double tt_jd2, EarthSample* earth,
                           RotationSample* rotation);

} // namespace orbpos
