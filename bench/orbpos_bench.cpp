// Micro-benchmarks of the computation, the number conversion and the reader.
#include "elements/element_file.hpp"
#include "elements/number_text.hpp"
#include "orbit/kepler.hpp"
#include "orbit/position.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
