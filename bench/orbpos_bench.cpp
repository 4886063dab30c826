// Micro-benchmarks of the computation, the number conversion, the element
// file reader, the reader of a catalogue line, the ephemeris kernel, the
// observer's Earth and the perturbed propagation.
#include "astrometry/observer.hpp"
#include "astrometry/observer_grid.hpp"
#include "astrometry/sky_kernel.hpp"
#include "catalogue/mpc_orbit.hpp"
#include "elements/element_file.hpp"
#include "elements/number_text.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "orbit/kepler.hpp"
#include "orbit/position.hpp"
#include "propagate/orbit_state.hpp"
#include "propagate/propagation.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The slowest Kepler case found over a grid of e in [0.97, 1) and M in
// (0, 360): the plain iteration strays after 68 corrections and the
// safeguarded solve takes 7 more steps.
constexpr double worst_eccentricity = 0.98;
constexpr double worst_mean_anomaly_deg = 339.93072770276569;

orbpos::ElementSet orbit_with_eccentricity(double eccentricity) {
    orbpos::ElementSet elements = {};
    elements.epoch = 2451545.0;
    elements.mean_longitude = {0, 36000, 0, 0}; // one turn per year: M sweeps the circle
    elements.node_longitude = {40, 0, 0, 0};
    elements.inclination = {10, 0, 0, 0};
    elements.eccentricity = {eccentricity, 0, 0, 0};
    elements.semi_major_axis = {1.5, 0, 0, 0};
    return elements;
}

void compute_position_over_the_orbit(benchmark::State& state) {
    const double eccentricity = static_cast<double>(state.range(0)) / 1000.0;
    const orbpos::ElementSet elements = orbit_with_eccentricity(eccentricity);
    constexpr int dates = 64;
    int date = 0;
    while (state.KeepRunning()) {
        // 64 dates spread over one turn of the mean anomaly.
        const double jd = 2451545.0 + 365.25 * (date + 0.5) / dates;
        benchmark::DoNotOptimize(orbpos::compute_position(elements, jd));
        date = (date + 1) % dates;
    }
    state.SetLabel("e = " + std::to_string(eccentricity));
}
BENCHMARK(compute_position_over_the_orbit)
    ->Arg(0)
    ->Arg(100)
    ->Arg(500)
    ->Arg(900)
    ->Arg(970)
    ->Arg(990)
    ->Arg(999);

void kepler_worst_case(benchmark::State& state) {
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(orbpos::solve_kepler(worst_mean_anomaly_deg, worst_eccentricity));
    }
}
BENCHMARK(kepler_worst_case);

void kepler_typical_case(benchmark::State& state) {
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(orbpos::solve_kepler(120.0, 0.0934));
    }
}
BENCHMARK(kepler_typical_case);

void number_conversion(benchmark::State& state, std::string text) {
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(orbpos::to_number(text.data(), text.size()));
    }
}
BENCHMARK_CAPTURE(number_conversion, typical, std::string("-23.94362959"));
BENCHMARK_CAPTURE(number_conversion, julian_day, std::string("2451545.0"));
BENCHMARK_CAPTURE(number_conversion, long_800_digits, "0." + std::string(799, '3') + "e-5");

void read_element_file_from_memory(benchmark::State& state) {
    std::ifstream file(std::string(ORBPOS_ELEMENTS_DIR) + "/MARS.KPL", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string bytes = text.str();
    static orbpos::ElementParser parser;
    while (state.KeepRunning()) {
        orbpos::element_parser_begin(parser);
        orbpos::element_parser_feed(parser, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(orbpos::element_parser_finish(parser));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(read_element_file_from_memory);

// One catalogue line read into its record, as a catalogue reader does per
// line: its kind, then its fields.
void read_catalogue_line(benchmark::State& state, const std::string& line) {
    orbpos::MpcOrbit orbit;
    while (state.KeepRunning()) {
        const orbpos::MpcLineKind kind = orbpos::mpc_line_kind(line.data(), line.size());
        benchmark::DoNotOptimize(orbpos::read_mpc_orbit(line.data(), line.size(), kind, &orbit));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// (1) Ceres from MPCORB.DAT (epoch 2023-09-13) and C/1995 O1 from CometEls.txt.
BENCHMARK_CAPTURE(read_catalogue_line, minor_planet,
                  std::string("00001    3.34  0.12 K239D  60.07881   73.42179   80.25496   "
                              "10.58688  0.0788175  0.21424651   2.7656460  0 MPO719049  7283 "
                              "122 1801-2023 0.65 M-v 30h MPCLINUX   0000      (1) Ceres        "
                              "      20230906"));
BENCHMARK_CAPTURE(read_catalogue_line, comet,
                  std::string("    CJ95O010  1997 03 29.6333  0.916241  0.994928  130.6448  "
                              "283.3593   88.9908  20200224  -2.0  4.0  C/1995 O1 (Hale-Bopp)  "
                              "                                  MPC106342"));

// The kernel read: ORBPOS_SPK_KERNEL if set, else a small kernel of degree-13
// segments of the test fixtures (the Earth about the Earth-Moon barycentre
// in 8-day records, it about the Solar System's in 16-day ones).
std::string spk_kernel_path() {
    const char* path = std::getenv("ORBPOS_SPK_KERNEL");
    return path != nullptr ? path : ORBPOS_SPK_BENCH_KERNEL;
}

// The first instant the kernel covers the Earth, TDB Julian Day.
double first_earth_jd(const orbpos::SpkKernel& kernel) {
    for (const orbpos::SpkSegment& segment : kernel.segments) {
        if (segment.target == 399) {
            return 2451545.0 + segment.first_s / 86400.0;
        }
    }
    return 2451545.0;
}

void open_spk_kernel(benchmark::State& state) {
    const std::string path = spk_kernel_path();
    while (state.KeepRunning()) {
        orbpos::SpkKernel kernel;
        std::string error;
        if (!orbpos::open_spk_kernel(path.c_str(), &kernel, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        orbpos::close_spk_kernel(&kernel);
    }
    state.SetLabel(path);
}
BENCHMARK(open_spk_kernel);

// The Earth about the Solar System's barycentre, 399 -> 3 -> 0: two segments'
// Chebyshev sums, at dates step_days apart (an hour: nearly always in the
// cached records; 17 days: a record read from the file for each segment).
void earth_state_from_spk_kernel(benchmark::State& state, double step_days) {
    const std::string path = spk_kernel_path();
    orbpos::SpkKernel kernel;
    std::string error;
    if (!orbpos::open_spk_kernel(path.c_str(), &kernel, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double first_jd = first_earth_jd(kernel) + 0.5;
    constexpr int dates = 3;
    int date = 0;
    while (state.KeepRunning()) {
        orbpos::SpkState earth{};
        if (!orbpos::spk_state(&kernel, 399, 0, first_jd, date * step_days, &earth, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(earth);
        date = (date + 1) % dates;
    }
    orbpos::close_spk_kernel(&kernel);
    state.SetLabel(path);
}
BENCHMARK_CAPTURE(earth_state_from_spk_kernel, hour_steps, 1.0 / 24);
BENCHMARK_CAPTURE(earth_state_from_spk_kernel, record_read_each_time, 17.0);

// Main-belt bodies for the propagation: (3) Juno's orbit of 2024-03-31
// (K243V), body k of n its mean anomaly turned by 360 k / n degrees and its
// semi-major axis 2.2 + 1.0 k / n au, barycentric at the epoch.
std::vector<orbpos::PropagatedBody> main_belt_bodies(orbpos::SpkKernel* kernel, int n,
                                                     double* epoch_jd) {
    const std::string line =
        "00003    5.17  0.15 K243V  82.18651  247.77596  169.84069   12.98975  "
        "0.2561868  0.22595087   2.6696851  0 E2024-D99  7520 117 1804-2024 "
        "0.63 M-v 3Ek MPCLINUX   0000      (3) Juno               20240221";
    orbpos::MpcOrbit orbit = {};
    std::vector<orbpos::PropagatedBody> bodies;
    if (orbpos::read_mpc_orbit(line.data(), line.size(),
                               orbpos::mpc_line_kind(line.data(), line.size()),
                               &orbit) != nullptr) {
        return bodies;
    }
    *epoch_jd = orbit.epoch_jd;
    orbpos::SpkState sun = {};
    std::string error;
    if (!orbpos::spk_state(kernel, 10, 0, orbit.epoch_jd, 0.0, &sun, &error)) {
        return bodies;
    }
    for (int k = 0; k < n; ++k) {
        orbpos::MpcOrbit body = orbit;
        body.mean_anomaly_deg += 360.0 * k / n;
        body.semi_major_axis_au = 2.2 + 1.0 * k / n;
        double position[3];
        double velocity[3];
        if (!orbpos::mpc_orbit_state(body, position, velocity)) {
            return {};
        }
        for (int axis = 0; axis < 3; ++axis) {
            position[axis] += sun.position_km[axis] / 149597870.7;
            velocity[axis] += sun.velocity_km_per_s[axis] * 86400.0 / 149597870.7;
        }
        bodies.push_back(orbpos::start_body(position, velocity, -1));
    }
    return bodies;
}

// One year of n main-belt bodies under every perturber, sharing the steps;
// the counter is the CPU time per body-year.
void propagate_main_belt_year(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    orbpos::SpkKernel kernel;
    std::string error;
    if (!orbpos::open_spk_kernel(ORBPOS_SHIPPED_KERNEL, &kernel, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double epoch_jd = 0.0;
    const std::vector<orbpos::PropagatedBody> start = main_belt_bodies(&kernel, n, &epoch_jd);
    if (start.size() != static_cast<std::size_t>(n)) {
        state.SkipWithError("the bodies' states");
        return;
    }
    orbpos::PropagationCount counts = {};
    while (state.KeepRunning()) {
        std::vector<orbpos::PropagatedBody> bodies = start;
        if (!orbpos::propagate(&kernel, orbpos::ForceModel::perturbed, epoch_jd, epoch_jd + 365.25,
                               bodies.data(), bodies.size(), &counts, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(bodies.data());
    }
    state.counters["body_year"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(counts.steps);
    orbpos::close_spk_kernel(&kernel);
}
BENCHMARK(propagate_main_belt_year)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

// The observer's Earth over daily rows (the Earth and the Sun barycentric,
// TT to TDB included) three ways: from the shipped kernel at each date,
// from the four-day grid of ERFA's series, and from the series itself.
constexpr double bench_first_tt_jd = 2461041.5; // 2026-01-01

void observer_earth_from_kernel(benchmark::State& state) {
    orbpos::SkyKernel kernel;
    std::string error;
    if (!orbpos::open_sky_kernel(ORBPOS_SHIPPED_KERNEL, &kernel, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int day = 0;
    while (state.KeepRunning()) {
        orbpos::EarthSample earth{};
        if (!orbpos::kernel_earth_sample(&kernel, bench_first_tt_jd, day, &earth)) {
            state.SkipWithError(kernel.failure.c_str());
            break;
        }
        benchmark::DoNotOptimize(earth);
        day = (day + 1) % 3650;
    }
    orbpos::close_sky_kernel(&kernel);
}
BENCHMARK(observer_earth_from_kernel);

// The start-up with the shipped kernel: opened, its segments found, the
// Earth's and the Sun's span checked.
void open_shipped_kernel(benchmark::State& state) {
    while (state.KeepRunning()) {
        orbpos::SkyKernel kernel;
        std::string error;
        if (!orbpos::open_sky_kernel(ORBPOS_SHIPPED_KERNEL, &kernel, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        orbpos::close_sky_kernel(&kernel);
    }
}
BENCHMARK(open_shipped_kernel);

void observer_earth_from_grid(benchmark::State& state) {
    // Days onward without end: each fourth row computes a new point, as a
    // span's rows do on one core.
    static orbpos::ObserverGrid grid;
    orbpos::observer_grid_begin(grid, bench_first_tt_jd, 0.0, 1.0, false);
    double day = 0;
    while (state.KeepRunning()) {
        orbpos::EarthSample earth{};
        orbpos::RotationSample rotation{};
        (void)orbpos::observer_grid_samples(grid, bench_first_tt_jd, day + 0.5, &earth, &rotation);
        benchmark::DoNotOptimize(earth);
        day += 1;
    }
}
BENCHMARK(observer_earth_from_grid);

void observer_earth_from_series(benchmark::State& state) {
    int day = 0;
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(orbpos::sample_earth(bench_first_tt_jd, day + 0.5));
        day = (day + 1) % 3650;
    }
}
BENCHMARK(observer_earth_from_series);

} // namespace

BENCHMARK_MAIN();
