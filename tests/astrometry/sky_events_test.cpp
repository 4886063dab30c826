// The event search on bodies whose altitude is known in closed form: a
// fixed star (rising, transit and setting from the hour angle of the
// textbook's cos H0 = (sin h0 - sin phi sin dec) / (cos phi cos dec)), and
// bodies whose declination drifts or swings, against a brute-force scan
// of the same altitude every two seconds.
#include "astrometry/sky_events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orbpos {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rad = pi / 180;
constexpr double sidereal_deg_per_day = 360.98564736629;
constexpr double start_jd = 2459000.5;

// A body seen from latitude phi: its declination dec0 + drift t + swing
// sin(2 pi t / period) (t in days from start_jd), its hour angle H0 at the
// start turning with the Earth.
struct Body {
    double latitude_deg;
    double dec_deg;
    double drift_deg_per_day;
    double swing_deg;
    double swing_period_days;
    double hour_angle_deg; // at start_jd
    double horizon_deg;
};

double wrap_180(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180) {
        wrapped -= 360;
    } else if (wrapped <= -180) {
        wrapped += 360;
    }
    return wrapped;
}

double dec_of(const Body& body, double t) {
    double dec = body.dec_deg + body.drift_deg_per_day * t;
    if (body.swing_period_days > 0) {
        dec += body.swing_deg * std::sin(2 * pi * t / body.swing_period_days);
    }
    return dec;
}

EventSample sample_of(const Body& body, double tt_jd) {
    const double t = tt_jd - start_jd;
    const double dec = dec_of(body, t) * rad;
    const double hour_angle = wrap_180(body.hour_angle_deg + sidereal_deg_per_day * t);
    const double phi = body.latitude_deg * rad;
    const double sin_alt =
        std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(hour_angle * rad);
    const double altitude = std::asin(std::fmax(-1.0, std::fmin(1.0, sin_alt))) / rad;
    const double azimuth = std::atan2(
        -std::cos(dec) * std::sin(hour_angle * rad),
        std::sin(dec) * std::cos(phi) - std::cos(dec) * std::sin(phi) * std::cos(hour_angle * rad));
    return EventSample{altitude, std::fmod(azimuth / rad + 360, 360), hour_angle, body.horizon_deg};
}

struct Counted {
    const Body* body;
    int samples;
};

const char* sample_body(void* context, double tt_jd, EventSample* sample) {
    Counted& counted = *static_cast<Counted*>(context);
    ++counted.samples;
    *sample = sample_of(*counted.body, tt_jd);
    return nullptr;
}

std::vector<SkyEvent> search(const Body& body, double days, bool twilight, int* samples) {
    Counted counted = {&body, 0};
    EventSearch request = {};
    request.sample = sample_body;
    request.context = &counted;
    request.twilight = twilight;
    const double motion =
        std::fabs(body.drift_deg_per_day) +
        (body.swing_period_days > 0 ? 2 * pi * body.swing_deg / body.swing_period_days : 0);
    event_rate_bounds(body.latitude_deg, motion, &request.altitude_rate_deg_per_day,
                      &request.hour_angle_rate_deg_per_day);
    EventWalk walk = {};
    EXPECT_EQ(nullptr, begin_event_walk(request, start_jd, &walk));
    std::vector<SkyEvent> found;
    SkyEvent day[24];
    for (int k = 0; k < days; ++k) {
        int count = 0;
        EXPECT_EQ(nullptr, walk_events_until(walk, start_jd + k + 1, day, 24, &count));
        found.insert(found.end(), day, day + count);
    }
    *samples = counted.samples;
    return found;
}

// The fixed star's events from the hour angle alone.
struct StarCase {
    Body body;
    int rises; // over three days
    const char* why;
};

TEST(SkyEvents, FixedStarAsTheHourAngleFormulaGivesIt) {
    const StarCase cases[] = {
        {{0, 0, 0, 0, 0, -100, 0}, 3, "the equator, a star on the celestial equator"},
        {{45, 20, 0, 0, 0, 150, -0.5667}, 3, "mid latitude, below the horizon at the start"},
        {{-35, -60, 0, 0, 0, 10, 0}, 0, "a southern circumpolar star: transits only"},
        {{70, -23, 0, 0, 0, 0, 0}, 0, "never rises at 70 north: transits below the horizon"},
        {{70, 19.5, 0, 0, 0, 170, 0}, 3, "grazes at its lower culmination, 0.5 degrees below"},
        {{45, 44.99, 0, 0, 0, -170, 89.985},
         3,
         "rises and sets a few minutes apart about its upper culmination"},
    };
    for (const StarCase& c : cases) {
        SCOPED_TRACE(c.why);
        const Body& body = c.body;
        int samples = 0;
        const std::vector<SkyEvent> events = search(body, 3, false, &samples);
        const double phi = body.latitude_deg * rad;
        const double dec = body.dec_deg * rad;
        const double cos_h0 = (std::sin(body.horizon_deg * rad) - std::sin(phi) * std::sin(dec)) /
                              (std::cos(phi) * std::cos(dec));
        int rises = 0;
        int transits = 0;
        for (const SkyEvent& event : events) {
            // The hour angle the event should be at, degrees.
            double expected = 0;
            if (event.kind == SkyEventKind::transit) {
                ++transits;
            } else {
                ASSERT_LE(std::fabs(cos_h0), 1.0);
                const double h0 = std::acos(cos_h0) / rad;
                expected = event.kind == SkyEventKind::rising ? -h0 : h0;
                rises += event.kind == SkyEventKind::rising ? 1 : 0;
            }
            const double hour_angle = sample_of(body, event.tt_jd).hour_angle_deg;
            // 0.1 s of the Earth's turn is 0.0004 degrees.
            EXPECT_NEAR(0.0, wrap_180(hour_angle - expected), 0.0005) << event.tt_jd;
        }
        EXPECT_EQ(c.rises, rises);
        EXPECT_EQ(3, transits);
    }
}

// Every crossing of the horizon and of the meridian, found by scanning
// every two seconds: the brute force the search must agree with.
std::vector<double> scanned_crossings(const Body& body, double days) {
    std::vector<double> crossings;
    const double step = 2.0 / 86400;
    EventSample before = sample_of(body, start_jd);
    for (double t = start_jd + step; t < start_jd + days; t += step) {
        const EventSample now = sample_of(body, t);
        const bool crossed =
            (before.altitude_deg >= body.horizon_deg) != (now.altitude_deg >= body.horizon_deg);
        const bool transit =
            before.hour_angle_deg < 0 && now.hour_angle_deg >= 0 && now.hour_angle_deg < 90;
        if (crossed || transit) {
            crossings.push_back(t);
        }
        before = now;
    }
    return crossings;
}

struct MovingCase {
    Body body;
    const char* why;
};

TEST(SkyEvents, MovingBodiesAsABruteForceScanFindsThem) {
    const MovingCase cases[] = {
        {{70, 10, 13, 0, 0, 0, -0.8}, "a moon-fast body at 70 north going circumpolar"},
        {{-70, 25, -13, 0, 0, 90, -0.8}, "the same seen from 70 south, coming up"},
        {{89.5, 0.2, 0, 0.8, 27.3, 0, 0}, "near the pole: the body swings across the horizon"},
        {{65, 24.6, 0, 0.5, 2.0, 180, 0}, "grazes at lower culminations as its declination swings"},
        {{0, 23, 0, 5, 1.3, -30, 0}, "the equator, a fast swing"},
    };
    for (const MovingCase& c : cases) {
        SCOPED_TRACE(c.why);
        int samples = 0;
        const std::vector<SkyEvent> events = search(c.body, 10, false, &samples);
        const std::vector<double> expected = scanned_crossings(c.body, 10);
        ASSERT_EQ(expected.size(), events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            // The scan's own step, two seconds, bounds its crossing's date.
            EXPECT_NEAR(expected[i], events[i].tt_jd, 2.1 / 86400) << i;
        }
    }
}

TEST(SkyEvents, TwilightsInTheirOrderAtMidLatitude) {
    // The Sun at the equinox at 45 north: it crosses -0.83, -6, -12 and
    // -18 each once a night, dusk after dusk and dawn after dawn.
    const Body sun = {45, 0, 0, 0, 0, 180, -50.0 / 60};
    int samples = 0;
    const std::vector<SkyEvent> events = search(sun, 1, true, &samples);
    const SkyEventKind expected[] = {SkyEventKind::astronomical_dawn, SkyEventKind::nautical_dawn,
                                     SkyEventKind::civil_dawn,        SkyEventKind::rising,
                                     SkyEventKind::transit,           SkyEventKind::setting,
                                     SkyEventKind::civil_dusk,        SkyEventKind::nautical_dusk,
                                     SkyEventKind::astronomical_dusk};
    ASSERT_EQ(std::size(expected), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(expected[i], events[i].kind) << sky_event_name(events[i].kind);
    }
    // Civil twilight at 45 degrees at the equinox: the Sun's centre at -6
    // degrees at the hour angle acos(sin(-6) / cos 45) = 98.49 degrees.
    const double civil = std::acos(std::sin(-6 * rad) / std::cos(45 * rad)) / rad;
    EXPECT_NEAR(civil, sample_of(sun, events[6].tt_jd).hour_angle_deg, 0.0005);
}

TEST(SkyEvents, MoonHorizonFromItsDistance) {
    // At 384400 km: the semi-diameter asin(1737.4 / 384400) = 15.5373',
    // and the refraction's 34'.
    EXPECT_NEAR(-(34 + 15.5373) / 60, moon_horizon_deg(384400 / 149597870.7), 1e-5);
}

} // namespace
} // namespace orbpos
