// The event search's place (geocentric nodes interpolated, the site's
// parallax, light-time, deflection, aberration and the Earth's rotation at
// each date) against the rows' whole chain at the same dates: the site's
// own light-time solution, eraApco, eraAtciq and eraAtioq, an independent
// path through ERFA.  A year of the shipped kernel's Sun, Moon and Mars at
// four latitudes, every 47 minutes and a bit (so the dates fall anywhere
// between the nodes).  Two things part them: the nodes' axes come from the
// short nutation series (0.6 mas from the full one's in 2020, the Sun's
// largest difference), and the kernel's record seams, where the whole
// chain's place steps (its Chebyshev records meet within some hundreds of
// metres) and the interpolation runs smoothly across (Mars 0.78 mas, the
// Moon 0.75 mas at their records' ends, Mercury 0.58 and Venus 0.75 mas
// with their inferior conjunctions); the same at every latitude.
#include "astrometry/kernel_body.hpp"
#include "astrometry/observer_grid.hpp"
#include "astrometry/sky_kernel.hpp"
#include "astrometry/sky_time.hpp"
#include "sky/event_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace orbpos {
namespace {

constexpr double degrees = 0.017453292519943295;
constexpr double mas_per_radian = 206264806.24709636;

bool keeps_none(const void* /*context*/, const SkyPlace& /*place*/) {
    return false;
}

SkyPlace kernel_place(void* body, const SkyObservers& observers, BodyTrack* track) {
    static constexpr PlaceFilter direction_only = {keeps_none, nullptr};
    return place_body(observers.now, observers.minute_later, kernel_body_position, body,
                      MagnitudeParams{MagnitudeModel::none, 0, 0}, track, nullptr, &direction_only,
                      true);
}

// The angle between two places on the sky, milliarcseconds.
double separation_mas(const EventSample& a, const EventSample& b) {
    double u[3];
    double v[3];
    for (const auto& [sample, w] : {std::pair{&a, u}, std::pair{&b, v}}) {
        const double alt = sample->altitude_deg * degrees;
        const double az = sample->azimuth_deg * degrees;
        w[0] = std::cos(alt) * std::cos(az);
        w[1] = std::cos(alt) * std::sin(az);
        w[2] = std::sin(alt);
    }
    const double chord = std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) +
                                   (u[2] - v[2]) * (u[2] - v[2]));
    return 2 * std::asin(chord / 2) * mas_per_radian;
}

struct Case {
    int naif;
    EventHorizon horizon;
    double latitude_deg;
    double allowed_mas; // the measured largest and a margin
    const char* why;
};

constexpr Case cases[] = {
    {naif_moon, EventHorizon::moon, 0, 1.0, "the Moon's parallax whole, at the equator"},
    {naif_moon, EventHorizon::moon, 45, 1.0, "the Moon, 13 degrees a day between the nodes"},
    {naif_moon, EventHorizon::moon, 70, 1.0, "the Moon's grazing rises"},
    {naif_moon, EventHorizon::moon, -35, 1.0, "the Moon from the south"},
    {naif_sun, EventHorizon::sun, 0, 0.75, "the Sun's deflection limited, at the equator"},
    {naif_sun, EventHorizon::sun, 45, 0.75, "the Sun"},
    {naif_sun, EventHorizon::sun, 70, 0.75, "the Sun: midnight sun and polar night"},
    {naif_sun, EventHorizon::sun, -35, 0.75, "the Sun from the south"},
    {4, EventHorizon::fixed, 0, 1.2, "Mars, near its opposition of October"},
    {4, EventHorizon::fixed, 45, 1.2, "Mars"},
    {4, EventHorizon::fixed, 70, 1.2, "Mars far north"},
    {4, EventHorizon::fixed, -35, 1.2, "Mars from the south"},
    {1, EventHorizon::fixed, 45, 0.75,
     "Mercury, a day between nodes through three inferior conjunctions"},
    {2, EventHorizon::fixed, 45, 1.0,
     "Venus, a day between nodes at its inferior conjunction of June"},
};

// The horizon's difference allowed, milliarcseconds: the Moon's
// semi-diameter from the site's distance.
constexpr double horizon_allowed_mas = 0.01;

// A second of time turns the sky by 15", so places within a milliarcsecond
// keep the events' times those of the whole chain, within 1e-4 s.
TEST(EventPlace, WithinAMilliarcsecondOfTheWholeChain) {
    SkyKernel kernel = {};
    std::string error;
    ASSERT_TRUE(open_sky_kernel(ORBPOS_KERNEL_PATH, &kernel, &error)) << error;
    const auto grid = std::make_unique<ObserverGrid>();
    const auto run = std::make_unique<EventRun>();
    const double start_tt_jd = 2458849.5; // 2020-01-01 0h TT
    const double days = 366;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        KernelBody body = {&kernel, c.naif};
        *run = EventRun{};
        run->grid = grid.get();
        run->kernel = &kernel;
        run->site = SkySite{10.0, c.latitude_deg, 200.0};
        run->ut1_minus_utc_s = 0.1;
        run->place = kernel_place;
        run->body = &body;
        run->horizon = c.horizon;
        run->node_last_tt_jd = kernel.last_tt_jd;
        run->node_step_days =
            c.naif == naif_moon ? event_node_step_days : event_node_step_slow_days;
        observer_grid_begin(*grid, start_tt_jd, 0.0, event_step_min_days, true, &kernel,
                            start_tt_jd + days + 5);
        begin_event_place(*run, start_tt_jd);
        double worst_mas = 0;
        double worst_horizon_mas = 0;
        for (double t = 0; t < days; t += 0.0329) {
            EventSample fast = {};
            EventSample exact = {};
            ASSERT_EQ(nullptr, sample_event(run.get(), start_tt_jd + t, &fast));
            ASSERT_EQ(nullptr, sample_event_exactly(run.get(), start_tt_jd + t, &exact));
            worst_mas = std::fmax(worst_mas, separation_mas(fast, exact));
            worst_horizon_mas = std::fmax(worst_horizon_mas,
                                          std::fabs(fast.horizon_deg - exact.horizon_deg) * 3.6e6);
        }
        EXPECT_LT(worst_mas, c.allowed_mas) << worst_mas;
        EXPECT_LT(worst_horizon_mas, horizon_allowed_mas);
    }
    close_sky_kernel(&kernel);
}

} // namespace
} // namespace orbpos
