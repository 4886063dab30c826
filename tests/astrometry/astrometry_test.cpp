// orbpos-sky's pieces against independent values: ERFA's own test values,
// time scales worked out by hand (and by astropy 5.2), magnitudes and
// parallaxes computed by hand from their formulas.
#include "astrometry/observer.hpp"
#include "astrometry/observer_grid.hpp"
#include "astrometry/sky_place.hpp"
#include "astrometry/sky_row.hpp"
#include "astrometry/sky_time.hpp"
#include "sky/element_body.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>
#include <erfa.h>
#include <erfam.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orbpos;

constexpr double pi = 3.14159265358979323846;
constexpr double radians_per_degree = pi / 180;
constexpr double arcsec_per_radian = 180 * 3600 / pi;

// ERFA's test of eraEpv00 (t_erfa_c.c, t_epv00): the date 2400000.5 +
// 53411.52501161 and the values it expects, to 1e-14.
TEST(SkyEarth, ErfaTestValuesOfTheEarth) {
    const EarthSample earth = sample_earth(2400000.5, 53411.52501161);
    const double helio[3] = {-0.7757238809297706813, 0.5598052241363340596, 0.2426998466481686993};
    const double helio_velocity[3] = {-0.1091891824147313846e-1, -0.1247187268440845008e-1,
                                      -0.5407569418065039061e-2};
    const double bary[3] = {-0.7714104440491111971, 0.5598412061824171323, 0.2425996277722452400};
    const double bary_velocity[3] = {-0.1091874268116823295e-1, -0.1246525461732861538e-1,
                                     -0.5404773180966231279e-2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(helio[i], earth.helio_au[i], 1e-14);
        EXPECT_NEAR(helio_velocity[i], earth.helio_au_per_day[i], 1e-14);
        EXPECT_NEAR(bary[i], earth.bary_au[i], 1e-14);
        EXPECT_NEAR(bary_velocity[i], earth.bary_au_per_day[i], 1e-14);
    }
}

// TT - UTC by hand: TT - TAI = 32.184 s; TAI - UTC = 37 s from 2017-01-01,
// 36 s before (the leap second 2016-12-31T23:59:60 is TAI 00:00:36), 37 s
// still in 2030 (a year ERFA calls dubious: the last offset stands);
// 1960-01-01: 1.4178180 s + (MJD 36934 - 37300) 0.001296 s = 0.943482 s.
// astropy 5.2 gives the same to 1e-8 s.
TEST(SkyTime, UtcToTtByHand) {
    struct Case {
        const char* utc;
        double midnight_jd; // a 0h UTC near the date, JD
        double tt_after_midnight_s;
        const char* why;
    };
    const Case cases[] = {
        {"2017-01-01", 2457754.5, 69.184, "after the last leap second"},
        {"2016-12-31T23:59:60", 2457754.5, 68.184, "the leap second itself"},
        {"2016-12-31T23:59:59", 2457754.5, 67.184, "the second before it"},
        {"2016-12-31T12:00", 2457753.5, 43200 + 68.184, "noon of the day of 86401 s"},
        {"2016-12-31T23:59:60.5", 2457754.5, 68.684, "within the leap second"},
        {"1960-01-01", 2436934.5, 33.127482, "the first UTC date, its drifting offset"},
        {"2030-06-01", 2462653.5, 69.184, "a dubious year keeps the last offset"},
        {"2457754.5", 2457754.5, 69.184, "a Julian Day in UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GivenDate date = {};
        ASSERT_EQ(DateCheck::valid, parse_sky_date(c.utc, TimeScale::utc, &date));
        const SkyTime time = sky_time_of(date.jd1, date.jd2, TimeScale::utc, 0.0);
        const double after_s = ((time.tt_jd1 - c.midnight_jd) + time.tt_jd2) * 86400;
        EXPECT_NEAR(c.tt_after_midnight_s, after_s, 1e-5);
    }
}

TEST(SkyTime, TtIsTakenAsGivenAndUt1FollowsUtc) {
    const SkyTime tt = sky_time_of(2461394.5, 0.0, TimeScale::tt, 0.25);
    EXPECT_EQ(2461394.5, tt.tt_jd1 + tt.tt_jd2);
    // UT1 = UTC + 0.25 s = TT - 69.184 s + 0.25 s.
    EXPECT_NEAR(-68.934, ((tt.ut1_jd1 - 2461394.5) + tt.ut1_jd2) * 86400, 1e-5);
    const SkyTime utc = sky_time_of(2461394.5, 0.0, TimeScale::utc, -0.5);
    EXPECT_NEAR(-0.5, ((utc.ut1_jd1 - 2461394.5) + utc.ut1_jd2) * 86400, 1e-5);
}

// TDB - TT from the short series against ERFA's full one (eraDtdb,
// geocentric, whose topocentric terms vanish there): within 10 us over the
// kernel's years, and the annual term's sign and size by hand (1.657 ms
// times the sine of the Earth's mean anomaly, 357.5 degrees at J2000: its
// largest in early April, its least in early October); TT taken for TDB
// would miss by up to 1.7 ms.
TEST(SkyTime, TdbMinusTtWithinTenMicrosecondsOfTheFullSeries) {
    struct Case {
        double tt_jd;
        const char* why;
    };
    const Case cases[] = {
        {2396758.5, "1850-01-01, the kernel's start"},
        {2451545.0, "J2000"},
        {2451637.5, "2000-04-02, near the annual term's peak"},
        {2451820.5, "2000-10-01, near its trough"},
        {2461394.5, "2027-01-01"},
        {2506331.5, "2150-01-01, the kernel's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const double full_s = eraDtdb(c.tt_jd, 0.0, 0.0, 0.0, 0.0, 0.0);
        EXPECT_NEAR(full_s, orbpos::tdb_minus_tt_s(c.tt_jd, 0.0), 10e-6);
        EXPECT_NEAR(full_s, orbpos::tdb_minus_tt_s(c.tt_jd - 0.25, 0.25), 10e-6) << "two parts";
    }
    EXPECT_GT(orbpos::tdb_minus_tt_s(2451637.5, 0.0), 1.6e-3);
    EXPECT_LT(orbpos::tdb_minus_tt_s(2451820.5, 0.0), -1.6e-3);
}

TEST(SkyTime, DatesThatAreRefused) {
    struct Case {
        const char* text;
        TimeScale scale;
        DateCheck check;
        const char* why;
    };
    const Case cases[] = {
        {"2026-12-20T21:30", TimeScale::utc, DateCheck::valid, "a civil date and time"},
        {"2026-12-20T21:30:15", TimeScale::utc, DateCheck::valid, "with seconds"},
        {"2026-12-20T21:30:15.25", TimeScale::utc, DateCheck::valid, "and their fraction"},
        {"2016-12-31T23:59:60.5", TimeScale::utc, DateCheck::valid, "within the leap second"},
        {"2026-12-20T21:30:15.", TimeScale::utc, DateCheck::malformed, "a point, no digits"},
        {"2026-12-20T21:30:59.9999999999", TimeScale::tt, DateCheck::valid, "just below 60"},
        {"2016-12-31T23:59:60", TimeScale::tt, DateCheck::malformed, "TT has no leap second"},
        {"2017-12-31T23:59:60", TimeScale::utc, DateCheck::malformed, "no leap second that day"},
        {"1959-12-31T23:59:59", TimeScale::utc, DateCheck::before_utc, "the second before UTC"},
        {"1960-01-01", TimeScale::utc, DateCheck::valid, "UTC's first day"},
        {"2436934.4999", TimeScale::utc, DateCheck::before_utc, "a JD before UTC"},
        {"1959-12-31", TimeScale::tt, DateCheck::valid, "TT before 1960"},
        {"-1000-03-01", TimeScale::tt, DateCheck::valid, "a year BC in TT"},
        {"2026-02-29", TimeScale::utc, DateCheck::malformed, "no 29 February in 2026"},
        {"2026-13-01", TimeScale::utc, DateCheck::malformed, "month 13"},
        {"2026-12-20T24:00", TimeScale::utc, DateCheck::malformed, "hour 24"},
        {"2026-12-20T12:60", TimeScale::utc, DateCheck::malformed, "minute 60"},
        {"2026-12-20T12", TimeScale::utc, DateCheck::malformed, "an hour without minutes"},
        {"2026-12-20 12:00", TimeScale::utc, DateCheck::malformed, "a blank for the T"},
        {"2026-1-20", TimeScale::utc, DateCheck::malformed, "a one-digit month"},
        {"2461394.5x", TimeScale::utc, DateCheck::malformed, "a JD with trailing text"},
        {"", TimeScale::utc, DateCheck::malformed, "nothing"},
        {"inf", TimeScale::tt, DateCheck::malformed, "not finite"},
        {"24613945e-1", TimeScale::utc, DateCheck::valid, "a JD with a negative exponent"},
        {"2026-12-20T12:30:59.99999999999999999", TimeScale::utc, DateCheck::valid,
         "a fraction that rounds to the next minute"},
        {"2026-12-20T23:59:59.99999999999999999", TimeScale::tt, DateCheck::valid,
         "and to the next day, in TT"},
        {"2016-12-31T23:59:60.99999999999999999", TimeScale::utc, DateCheck::valid,
         "and to the leap second's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        GivenDate date = {};
        EXPECT_EQ(c.check, parse_sky_date(c.text, c.scale, &date));
    }
    // Their dates: 2026-12-20 0h UTC is JD 2461394.5, 12:31 a further
    // 0.5 + 31/1440 days.
    GivenDate date = {};
    ASSERT_EQ(DateCheck::valid, parse_sky_date("24613945e-1", TimeScale::utc, &date));
    EXPECT_EQ(2461394.5, date.jd1 + date.jd2);
    ASSERT_EQ(DateCheck::valid,
              parse_sky_date("2026-12-20T12:30:59.99999999999999999", TimeScale::utc, &date));
    EXPECT_NEAR(2461394.5 + 0.5 + 31.0 / 1440, date.jd1 + date.jd2, 1e-9);
}

// V = H + 5 log10(r delta) - 2.5 log10((1-G) Phi1 + G Phi2) and
// m1 = H + 5 log10 delta + 2.5 K log10 r, worked out by hand (each term
// with Python's math module, outside this program).
TEST(SkyMagnitude, BothLawsAgainstHandValues) {
    struct Case {
        double h, slope, r_au, delta_au, phase_deg, expected;
    };
    const Case asteroids[] = {
        {10.0, 0.15, 2.0, 1.5, 0, 12.385606273598313},
        {10.0, 0.15, 2.0, 1.5, 20, 13.385232058587142},
        {10.0, 0.15, 2.0, 1.5, 60, 14.534253965493411},
        {15.5, 0.4, 1.2, 0.3, 0, 13.281512503836437},
        {15.5, 0.4, 1.2, 0.3, 20, 13.999991425390093},
        {15.5, 0.4, 1.2, 0.3, 60, 14.973162114698223},
    };
    for (const Case& c : asteroids) {
        SCOPED_TRACE(c.phase_deg);
        double v = 0;
        ASSERT_TRUE(asteroid_magnitude(c.h, c.slope, c.r_au, c.delta_au, c.phase_deg, &v));
        EXPECT_NEAR(c.expected, v, 1e-12);
    }
    // The comet's law has no phase term: the same at every phase.
    EXPECT_NEAR(12.34576277934331, comet_magnitude(11.5, 10.0, 0.9, 2.5), 1e-12);
    EXPECT_NEAR(22.577689904163368, comet_magnitude(-2.0, 4.0, 43.621, 43.266), 1e-12);
    double v = 0;
    EXPECT_FALSE(asteroid_magnitude(10, 5.0, 2, 1, 170, &v)) << "G = 5: no positive phase function";
}

TEST(SkyRow, SexagesimalWithItsCarries) {
    struct Case {
        double degrees;
        bool ra;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {0.0, true, "00 00 00.00", "zero"},
        {15.0, true, "01 00 00.00", "one hour"},
        {359.81861982601, true, "23 59 16.47", "Hale-Bopp's RA on 2020-05-31"},
        {(59.996 / 3600) * 15, true, "00 01 00.00", "59.996 s carries into the minute"},
        {(3599.996 / 3600) * 15, true, "01 00 00.00", "and into the hour"},
        {360 - 0.004 / 3600 * 15, true, "00 00 00.00", "23 59 59.996 carries to 00h"},
        {-84.78272956168587, false, "-84 46 57.8", "Hale-Bopp's Dec on 2020-05-31"},
        {10 + 59.0 / 60 + 59.96 / 3600, false, "+11 00 00.0", "59.96\" carries to the degree"},
        {89.99999, false, "+90 00 00.0", "and to the pole"},
        {-0.5 / 3600, false, "-00 00 00.5", "south by half an arcsecond"},
        {-0.01 / 3600, false, "+00 00 00.0", "a south that rounds to zero is +"},
        {-90.0, false, "-90 00 00.0", "the south pole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        char text[16];
        const std::size_t length =
            c.ra ? format_ra_hms(c.degrees, text) : format_dec_dms(c.degrees, text);
        EXPECT_EQ(std::string(c.text), std::string(text, length));
    }
}

TEST(SkyRow, ShortestDigitsAndAnEmptyMagnitude) {
    SkyPlace place = {};
    place.ra_deg = 0.1;
    place.dec_deg = -2.5;
    place.delta_au = 1.0 / 3;
    place.r_au = 2;
    place.elongation_deg = 100;
    place.phase_deg = 1e-5;
    place.has_magnitude = false;
    place.ra_rate_arcsec_min = -0.25;
    place.dec_rate_arcsec_min = 0;
    place.light_time_min = 2.5e-300;
    char text[sky_row_bytes_max + 1];
    const std::size_t length = format_sky_row({false, true, false}, 2461394.5, place, text);
    EXPECT_EQ("2461394.5\t0.1\t-2.5\t0.3333333333333333\t2\t100\t0.00001\t\t-0.25\t0\t2.5e-300\n",
              std::string(text, length));
}

// The shortest text in full against the library's own shortest fixed form,
// which put_shortest rewrites from the scientific one between 1e-5 and
// 1e15: the same bytes for two million random values of every magnitude
// from 1e-7 to 1e17, both signs, and the edges of that range and of the
// powers of ten, where the digits and the point change places.
TEST(SkyRow, ShortestInFullIsTheLibrarysFixedForm) {
    std::vector<double> values = {1e-5, 1e15, 0.1, 1, 10, 100, 123.0, 2461394.5, 0.5, 1e14};
    for (const double edge : {1e-5, 1e15, 1e-4, 1e-1, 1.0, 1e3, 1e6, 1e14}) {
        values.push_back(std::nextafter(edge, 0.0));
        values.push_back(std::nextafter(edge, 1e300));
    }
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> decades(-7.0, 17.0);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    for (int i = 0; i < 2000000; ++i) {
        values.push_back(unit(random) * std::pow(10.0, std::floor(decades(random))));
    }
    // Few digits: whole numbers with zeros to fill, and short decimals.
    std::uniform_int_distribution<long long> whole(1, 999999999999999);
    std::uniform_int_distribution<int> places(0, 15);
    for (int i = 0; i < 1000000; ++i) {
        const auto digits = static_cast<double>(whole(random) % 100000);
        values.push_back(digits * std::pow(10.0, places(random) - 5));
        values.push_back(static_cast<double>(whole(random)));
    }
    for (const double magnitude : values) {
        for (const double value : {magnitude, -magnitude}) {
            char expected[64];
            const auto fixed = std::to_chars(expected, expected + sizeof expected, value,
                                             std::chars_format::fixed);
            std::string want(expected, fixed.ptr);
            if (want.size() > 24) {
                want = std::string(expected, std::to_chars(expected, expected + 64, value).ptr);
            }
            // The 25 bytes the contract gives, and guard bytes after them
            // that no number may reach.
            char text[25 + 7];
            std::memset(text, '#', sizeof text);
            char* end = put_shortest(value, text);
            ASSERT_EQ(want, std::string(text, static_cast<std::size_t>(end - text))) << value;
            ASSERT_EQ(std::string(7, '#'), std::string(text + 25, 7)) << value;
        }
    }
}

// A body held 0.05 au from the geocentre along the ICRF x-axis (RA 0,
// Dec 0), moving with the Earth.
void near_body(const void* /*body*/, double tt_jd, double days_after, double ecliptic_au[3]) {
    double helio[2][3];
    double bary[2][3];
    (void)eraEpv00(tt_jd, days_after, helio, bary);
    const double eps = 84381.448 / arcsec_per_radian;
    const double equator[3] = {helio[0][0] + 0.05, helio[0][1], helio[0][2]};
    ecliptic_au[0] = equator[0];
    ecliptic_au[1] = std::cos(eps) * equator[1] + std::sin(eps) * equator[2];
    ecliptic_au[2] = -std::sin(eps) * equator[1] + std::cos(eps) * equator[2];
}

SkyPlace near_place(double utc_jd, const SkySite* site) {
    const SkyTime time = sky_time_of(utc_jd, 0.0, TimeScale::utc, 0.0);
    SkyTime later = time;
    later.tt_jd2 += 60.0 / 86400;
    later.ut1_jd2 += 60.0 / 86400;
    return place_body(compute_observers(time, site, false).now,
                      compute_observers(later, site, false).now, near_body, nullptr,
                      MagnitudeParams{MagnitudeModel::none, 0, 0}, nullptr);
}

double separation_arcsec(const SkyPlace& a, const SkyPlace& b) {
    double pa[3];
    double pb[3];
    eraS2c(a.ra_deg * radians_per_degree, a.dec_deg * radians_per_degree, pa);
    eraS2c(b.ra_deg * radians_per_degree, b.dec_deg * radians_per_degree, pb);
    return eraSepp(pa, pb) * arcsec_per_radian;
}

double parallax_arcsec(double minute, const SkySite& site) {
    const double utc_jd = 2461394.5 + minute / 1440.0;
    return separation_arcsec(near_place(utc_jd, nullptr), near_place(utc_jd, &site));
}

// The largest (sign 1) or smallest (sign -1) shift within a minute of
// minute, by a ternary search.
double extreme_near(double minute, const SkySite& site, double sign) {
    double low = minute - 1;
    double high = minute + 1;
    for (int i = 0; i < 60; ++i) {
        const double a = low + (high - low) / 3;
        const double b = high - (high - low) / 3;
        if (sign * parallax_arcsec(a, site) < sign * parallax_arcsec(b, site)) {
            low = a;
        } else {
            high = b;
        }
    }
    return parallax_arcsec((low + high) / 2, site);
}

// Over a day, the topocentric place of a body at 0.05 au swings about its
// geocentric place by the parallax: the largest shift, where the body is
// near the horizon, is asin(rho / D), rho the site's distance from the
// geocentre (by hand from the WGS84 ellipsoid, a = 6378137 m, f =
// 1/298.257223563; 8.794"/0.05 = 175.9" at most); the smallest, at the
// transit of a body on the equator, is atan(rho sin z / (D - rho cos z))
// with z the geocentric latitude less the declination of date.
TEST(SkyTopocentric, ParallaxOfABodyAtFiveHundredthsOfAnAu) {
    const double a_m = 6378137.0;
    const double f = 1 / 298.257223563;
    const double e2 = f * (2 - f);
    const double au_m = 149597870700.0;
    for (const double latitude_deg : {0.0, 60.0}) {
        SCOPED_TRACE(latitude_deg);
        const double phi = latitude_deg * radians_per_degree;
        const double n = a_m / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        const double x = n * std::cos(phi);
        const double z = n * (1 - e2) * std::sin(phi);
        const double rho_au = std::hypot(x, z) / au_m;
        const double geocentric_latitude = std::atan2(z, x);

        const SkySite site = {25.0, latitude_deg, 0.0};
        double largest_minute = 0;
        double smallest_minute = 0;
        double largest = 0;
        double smallest = 1e9;
        for (int minute = 0; minute < 1440; ++minute) {
            const double shift = parallax_arcsec(minute, site);
            if (shift > largest) {
                largest = shift;
                largest_minute = minute;
            }
            if (shift < smallest) {
                smallest = shift;
                smallest_minute = minute;
            }
        }
        // The smallest, at the equator, is a sharp notch: refine both.
        largest = extreme_near(largest_minute, site, 1.0);
        smallest = extreme_near(smallest_minute, site, -1.0);
        const SkyPlace geocentric = near_place(2461394.5 + smallest_minute / 1440.0, nullptr);
        const double distance_au = geocentric.delta_au;
        // The site turns about the true pole of date: the declination of
        // date (0.15 deg from the ICRF's here) sets the zenith distance.
        double npb[3][3];
        eraPnm06a(2461394.5, 0.5, npb);
        double icrf[3];
        double of_date[3];
        eraS2c(geocentric.ra_deg * radians_per_degree, geocentric.dec_deg * radians_per_degree,
               icrf);
        eraRxp(npb, icrf, of_date);
        double ignored = 0;
        double declination = 0;
        eraC2s(of_date, &ignored, &declination);
        const double zenith = geocentric_latitude - declination;
        const double expected_largest = std::asin(rho_au / distance_au) * arcsec_per_radian;
        const double expected_smallest =
            std::atan2(rho_au * std::sin(zenith), distance_au - rho_au * std::cos(zenith)) *
            arcsec_per_radian;
        EXPECT_NEAR(expected_largest, largest, 0.002);
        EXPECT_NEAR(std::fabs(expected_smallest), smallest, 0.002);
        EXPECT_LT(largest, 8.794 / 0.05 * 1.0001);
    }
}

// The site in the ICRF at 2026-12-20 0h UTC (TT = UTC + 69.184 s), UT1 =
// UTC + 0.1 s, by the other route: python3-erfa's eraC2t06a (the CIO-based
// matrix), eraPvtob and eraTrxpv.
TEST(SkyTopocentric, SiteInTheIcrfAgainstTheCioRoute) {
    struct Case {
        SkySite site;
        double position_au[3];
        double velocity_au_per_day[3];
    };
    const Case cases[] = {
        {{-70.7366, -30.2407, 2200.0},
         {3.5111596386301742e-05, 1.1096461344284423e-05, -2.1447323941561248e-05},
         {-6.9915153555291106e-05, 0.00022157243947110053, 1.7892006670072234e-07}},
        {{10.0, 60.0, 0.0},
         {-2.9693297899061495e-06, 2.1151122425297067e-05, 3.6775850829001091e-05},
         {-0.00013325398897601629, -1.9319236535182374e-05, 3.5209241218676392e-07}},
    };
    const SkyTime time = {2461394.5, 69.184 / 86400, 2461394.5, 0.1 / 86400};
    const EarthSample earth = sample_earth(time.tt_jd1, time.tt_jd2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.latitude_deg);
        const ObserverState observer = compute_observers(time, &c.site, false).now;
        for (int i = 0; i < 3; ++i) {
            // 1e-13 au is 1.5 cm.
            EXPECT_NEAR(c.position_au[i], observer.observer_bary_au[i] - earth.bary_au[i], 1e-13);
            EXPECT_NEAR(c.velocity_au_per_day[i],
                        observer.observer_bary_au_per_day[i] - earth.bary_au_per_day[i], 1e-13);
        }
    }
}

// The grids' interpolation against the series evaluated at each date, for
// a body at 0.05 au where the Earth's error shows most: under 1 mas (0.1
// is the bound), in the astrometric and the apparent place, from the
// geocentre and a site, at 300 dates between the points: rows 0.1371 days
// apart (over 41 days) use both grids, rows 1.371 days apart the Earth's
// alone (0.05 and 0.057 mas measured; twelve Earth points fail with 0.15).
TEST(SkyGrid, InterpolationWithinAMilliarcsecond) {
    const SkySite site = {-70.7366, -30.2407, 2200.0};
    const MagnitudeParams none = {MagnitudeModel::none, 0, 0};
    for (const double step_days : {0.1371, 1.371}) {
        for (const bool apparent : {false, true}) {
            for (const SkySite* where : {static_cast<const SkySite*>(nullptr), &site}) {
                SCOPED_TRACE(testing::Message()
                             << step_days << " " << apparent << " " << (where != nullptr));
                ObserverGrid grid = {};
                observer_grid_begin(grid, 2461394.5, 0.0, step_days,
                                    needs_rotation(where, apparent));
                double worst_mas = 0;
                for (int i = 0; i < 300; ++i) {
                    const double tt_days = i * step_days;
                    const SkyTime time = {2461394.5, tt_days, 2461394.5, tt_days - 69.184 / 86400};
                    const SkyObservers direct = compute_observers(time, where, apparent);
                    EarthSample earth = {};
                    RotationSample rotation = {};
                    observer_grid_samples(grid, time.tt_jd1, time.tt_jd2, &earth, &rotation);
                    const SkyObservers interpolated =
                        observers_from_samples(time, earth, rotation, where, apparent);
                    const SkyPlace a = place_body(direct.now, direct.minute_later, near_body,
                                                  nullptr, none, nullptr);
                    const SkyPlace b = place_body(interpolated.now, interpolated.minute_later,
                                                  near_body, nullptr, none, nullptr);
                    worst_mas = std::fmax(worst_mas, separation_arcsec(a, b) * 1000);
                }
                EXPECT_LT(worst_mas, 0.1);
                EXPECT_GT(worst_mas, 0.0) << "the grid was not used";
            }
        }
    }
}

// The Earth's grid against eraEpv00 at each date, in years inside and far
// outside the series' own span (its terms in t^2 and t^3 grow there): the
// position within 3 m and the velocity within 0.03 mm/s (2.4 m and 0.022
// measured), and a date on a point is the series at that point.  Rows a
// day apart (some on the points) and rows at 0.37-day steps.
TEST(SkyGrid, EarthWithinThreeMetresOfTheSeries) {
    constexpr double metres_per_au = 149597870700.0;
    constexpr double mm_s_per_au_day = metres_per_au * 1000 / 86400;
    for (const double origin : {2086302.5, 2415020.5, 2461394.5, 2816787.5}) {
        for (const double step_days : {1.0, 0.37}) {
            SCOPED_TRACE(testing::Message() << origin << " " << step_days);
            ObserverGrid grid = {};
            observer_grid_begin(grid, origin, 0.0, step_days, false);
            double worst_m = 0;
            double worst_mm_s = 0;
            for (int i = 0; i < 1000; ++i) {
                const double days = i * step_days;
                const EarthSample direct = sample_earth(origin, days);
                EarthSample earth = {};
                RotationSample rotation = {};
                observer_grid_samples(grid, origin, days, &earth, &rotation);
                for (int k = 0; k < 3; ++k) {
                    worst_m = std::fmax(worst_m, std::fabs(earth.helio_au[k] - direct.helio_au[k]) *
                                                     metres_per_au);
                    worst_m = std::fmax(worst_m, std::fabs(earth.bary_au[k] - direct.bary_au[k]) *
                                                     metres_per_au);
                    worst_mm_s = std::fmax(worst_mm_s, std::fabs(earth.helio_au_per_day[k] -
                                                                 direct.helio_au_per_day[k]) *
                                                           mm_s_per_au_day);
                    worst_mm_s = std::fmax(worst_mm_s, std::fabs(earth.bary_au_per_day[k] -
                                                                 direct.bary_au_per_day[k]) *
                                                           mm_s_per_au_day);
                }
                if (step_days == 1.0 && i % 4 == 0) {
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_EQ(direct.helio_au[k], earth.helio_au[k]) << i;
                        EXPECT_EQ(direct.bary_au_per_day[k], earth.bary_au_per_day[k]) << i;
                    }
                }
            }
            EXPECT_LT(worst_m, 3.0);
            EXPECT_LT(worst_mm_s, 0.03);
            EXPECT_GT(worst_m, 0.0) << "the grid was not used";
        }
    }
}

// The Earth's points and the rows' orientations computed ahead on several
// threads are those the rows would compute one by one: the samples agree
// bit for bit, over a span longer than one run ahead, with rows a day, an
// hour, just under four days and forty days apart; a date off a row's by
// its last bit is computed for itself.
TEST(SkyGrid, PointsComputedAheadAreTheSame) {
    for (const double step_days : {1.0, 1.0 / 24, 3.99, 40.0}) {
        SCOPED_TRACE(step_days);
        ObserverGrid ahead = {};
        ObserverGrid lazy = {};
        ObserverAhead computing = {};
        observer_grid_begin(ahead, 2461394.5, 0.25, step_days, true);
        observer_grid_begin(lazy, 2461394.5, 0.25, step_days, true);
        const int rows = 1500;
        static double jd1[earth_grid_ahead_rows];
        static double jd2[earth_grid_ahead_rows];
        for (int first = 0; first < rows; first += 1024) {
            const int last = std::min(rows, first + 1024) - 1;
            for (int row = first; row <= last; ++row) {
                jd1[row - first] = 2461394.5;
                jd2[row - first] = 0.25 + row * step_days;
            }
            observer_grid_start_ahead(ahead, computing, AheadRows{jd1, jd2, last - first + 1}, 6);
            observer_grid_finish_ahead(computing);
            observer_grid_join_ahead(computing);
            int filled = 0;
            for (const EarthGridPoint& point : ahead.earth_points) {
                filled += point.filled ? 1 : 0;
            }
            int turned = 0;
            for (const RowRotation& row : ahead.row_rotations) {
                turned += row.filled ? 1 : 0;
            }
            if (step_days < earth_grid_step_days) {
                EXPECT_GE(filled, std::min(1024, static_cast<int>((last - first) * step_days / 4)))
                    << "the Earth's points were not computed ahead";
            }
            if (step_days >= rotation_grid_step_days) {
                EXPECT_GE(turned, last - first + 1) << "the orientations were not computed ahead";
            }
            for (int row = first; row <= last; ++row) {
                const double days = 0.25 + row * step_days;
                for (const double date : {days, std::nextafter(days, 1e9)}) {
                    EarthSample a = {};
                    EarthSample b = {};
                    RotationSample ra = {};
                    RotationSample rb = {};
                    observer_grid_samples(ahead, 2461394.5, date, &a, &ra);
                    observer_grid_samples(lazy, 2461394.5, date, &b, &rb);
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(b.helio_au[k], a.helio_au[k]) << row;
                        ASSERT_EQ(b.bary_au_per_day[k], a.bary_au_per_day[k]) << row;
                        for (int m = 0; m < 3; ++m) {
                            ASSERT_EQ(rb.npb[k][m], ra.npb[k][m]) << row;
                        }
                    }
                    ASSERT_EQ(rb.equation_origins_rad, ra.equation_origins_rad) << row;
                }
            }
        }
    }
}

// Rows that take their orientations while the threads are still computing
// them (the run not finished first) wait for each and get the same bits.
TEST(SkyGrid, RowsWaitForTheirOrientations) {
    static ObserverGrid ahead;
    static ObserverGrid lazy;
    static ObserverAhead computing;
    static double jd1[earth_grid_ahead_rows];
    static double jd2[earth_grid_ahead_rows];
    for (const double step_days : {4.0, 7.0}) {
        observer_grid_begin(ahead, 2461394.5, 0.0, step_days, true);
        observer_grid_begin(lazy, 2461394.5, 0.0, step_days, true);
        EXPECT_TRUE(observer_grid_rotations_alone(ahead));
        for (int row = 0; row < earth_grid_ahead_rows; ++row) {
            jd1[row] = 2461394.5;
            jd2[row] = row * step_days;
        }
        observer_grid_start_ahead(ahead, computing, AheadRows{jd1, jd2, earth_grid_ahead_rows}, 8);
        for (int row = 0; row < earth_grid_ahead_rows; ++row) {
            EarthSample earth = {};
            RotationSample a = {};
            RotationSample b = {};
            observer_grid_samples(ahead, jd1[row], jd2[row], &earth, &a);
            observer_grid_samples(lazy, jd1[row], jd2[row], &earth, &b);
            for (int k = 0; k < 3; ++k) {
                for (int m = 0; m < 3; ++m) {
                    ASSERT_EQ(b.npb[k][m], a.npb[k][m]) << row;
                }
            }
            ASSERT_EQ(b.equation_origins_rad, a.equation_origins_rad) << row;
        }
        observer_grid_finish_ahead(computing);
        observer_grid_join_ahead(computing);
    }
}

// The short series's orientation against ERFA's full one (eraPnm06a) every
// 1.37 days over 1850-2150: within 4 mas in every element of the matrix
// and in the equation of the origins (the largest, 3.1 mas, in 1867), and
// not the same (the nutation left out would be 17").
TEST(SkyRotation, ShortSeriesWithinFourMilliarcseconds) {
    const double mas = radians_per_degree / 3600e3;
    double worst_rad = 0;
    double worst_origins_rad = 0;
    for (double days = 0; days < 109574; days += 1.37) {
        const RotationSample full = sample_rotation(2396758.5, days);
        const RotationSample shortened = sample_rotation_short(2396758.5, days);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                worst_rad = std::fmax(worst_rad, std::fabs(full.npb[i][j] - shortened.npb[i][j]));
            }
        }
        worst_origins_rad = std::fmax(worst_origins_rad, std::fabs(full.equation_origins_rad -
                                                                   shortened.equation_origins_rad));
    }
    EXPECT_LT(worst_rad, 4 * mas);
    EXPECT_LT(worst_origins_rad, 4 * mas);
    EXPECT_GT(worst_rad, 0.5 * mas);
}

// Rows as far apart as the Earth's points, or one date: the series at
// each date, nothing interpolated.
TEST(SkyGrid, SparseRowsUseTheSeries) {
    for (const double step_days : {4.0, 30.0, std::numeric_limits<double>::infinity()}) {
        ObserverGrid grid = {};
        observer_grid_begin(grid, 2461394.5, 0.0, step_days, true);
        for (const double days : {0.3, 4.3, 123.7}) {
            const EarthSample direct = sample_earth(2461394.5, days);
            const RotationSample turned = sample_rotation(2461394.5, days);
            EarthSample earth = {};
            RotationSample rotation = {};
            observer_grid_samples(grid, 2461394.5, days, &earth, &rotation);
            EXPECT_EQ(direct.helio_au[0], earth.helio_au[0]);
            EXPECT_EQ(direct.bary_au_per_day[2], earth.bary_au_per_day[2]);
            EXPECT_EQ(turned.npb[0][1], rotation.npb[0][1]);
            EXPECT_EQ(turned.equation_origins_rad, rotation.equation_origins_rad);
        }
    }
}

// An orbit with constant elements, heliocentric ecliptic J2000.
ElementSet constant_orbit(double mean_longitude_deg, double perihelion_deg, double node_deg,
                          double inclination_deg, double eccentricity, double axis_au) {
    ElementSet e = {};
    e.epoch = 2461394.5;
    const double gauss_k = 0.01720209895;
    const double degrees_per_century =
        gauss_k / std::pow(axis_au, 1.5) * 36525 / radians_per_degree;
    e.mean_longitude = {mean_longitude_deg, degrees_per_century, 0, 0};
    e.perihelion_longitude = {perihelion_deg, 0, 0, 0};
    e.node_longitude = {node_deg, 0, 0, 0};
    e.inclination = {inclination_deg, 0, 0, 0};
    e.eccentricity = {eccentricity, 0, 0, 0};
    e.semi_major_axis = {axis_au, 0, 0, 0};
    return e;
}

// A fast near-Earth orbit (at perihelion, 0.98 au, longitude 100, twelve
// days after the epoch, where the Earth is then: a pass within 0.02 au), a
// main-belt one and a distant one.
std::array<ElementSet, 3> near_main_and_distant_orbits() {
    return {
        constant_orbit(95.7, 100.0, 100.0, 2.0, 0.5, 1.96),
        constant_orbit(40.0, 150.0, 80.0, 10.0, 0.08, 2.77),
        constant_orbit(10.0, 220.0, 110.0, 17.0, 0.25, 39.5),
    };
}

// The light-time equation |P(t - tau) + S(t) - tau V_S - O(t)| = c tau
// holds to 1e-12 days with P recomputed from the orbit at the tau found,
// whether a step used the body's straight-line motion or its displacement
// or not: for a fast near-Earth orbit, a main-belt one and a distant one,
// at single dates and along spans with the light-time carried from row to
// row, with and without the displacement.
TEST(SkyLightTime, SolvesItsEquationToTheOrbitItself) {
    const std::array<ElementSet, 3> orbits = near_main_and_distant_orbits();
    const MagnitudeParams none = {MagnitudeModel::none, 0, 0};
    for (const ElementSet& orbit : orbits) {
        SCOPED_TRACE(orbit.semi_major_axis.c0);
        BodyTrack track = {};
        BodyTrack moving = {};
        double nearest_au = 1e9;
        for (int row = 0; row < 60; ++row) {
            const double tt_days = row * 0.7;
            const SkyTime time = {2461394.5, tt_days, 2461394.5, tt_days};
            const SkyObservers observers = compute_observers(time, nullptr, false);
            for (BodyTrack* t : {static_cast<BodyTrack*>(nullptr), &track, &moving}) {
                const SkyPlace place =
                    place_body(observers.now, observers.minute_later, element_body_position, &orbit,
                               none, t, t == &moving ? element_body_motion : nullptr);
                const double tau = place.light_time_min / 1440;
                double ecliptic[3];
                element_body_position(&orbit, observers.now.tt_jd - tau, 0.0, ecliptic);
                double helio[3];
                ecliptic_to_icrf(ecliptic, helio);
                double toward[3];
                for (int i = 0; i < 3; ++i) {
                    toward[i] = helio[i] + observers.now.sun_bary_au[i] -
                                tau * observers.now.sun_bary_au_per_day[i] -
                                observers.now.observer_bary_au[i];
                }
                const double distance = std::sqrt(eraPdp(toward, toward));
                EXPECT_LT(std::fabs(distance / ERFA_DC - tau), 1e-12);
                EXPECT_NEAR(distance, place.delta_au, 1e-9);
                nearest_au = std::fmin(nearest_au, distance);
            }
        }
        if (orbit.semi_major_axis.c0 < 2) {
            EXPECT_LT(nearest_au, 0.05) << "the fast orbit passes near the Earth";
        }
    }
}

// The displacement over a minute from the plain-double formulas against
// the difference of orbpos's own computation at the two dates, for orbits
// from a near-circular one to e = 0.95, retrograde and close to polar:
// within 5e-15 r, the rounding of that difference itself (its longitude
// and latitude are doubles in degrees, 1e-15 of a radian apart, at both
// dates), on motions of 1e-7 to 1e-5 au.  Declined: e above 0.95, i within 1e-6 deg of 90,
// a negative e, an orbit that overflows, and that one with its faults
// trapped (the trap stays set and nothing fires).
TEST(SkyMotion, DisplacementOverAMinuteIsTheOrbitsOwn) {
    const ElementSet orbits[] = {
        constant_orbit(40.0, 150.0, 80.0, 10.0, 0.08, 2.77),
        constant_orbit(252.25, 77.46, 48.33, 7.0, 0.2056, 0.387),
        constant_orbit(300.0, 111.3, 58.4, 162.3, 0.695, 17.83), // retrograde
        constant_orbit(10.0, 20.0, 30.0, 89.9999, 0.3, 3.0),     // near-polar
        constant_orbit(100.001, 100.0, 40.0, 25.0, 0.95, 2.5),   // just past perihelion
        constant_orbit(10.0, 220.0, 110.0, 17.0, 0.25, 39.5),
    };
    for (const ElementSet& orbit : orbits) {
        SCOPED_TRACE(orbit.semi_major_axis.c0);
        for (const double from : {2461394.5, 2461394.5 + 123.456, 2461394.5 - 3000.25}) {
            const double to = from + 60.0 / 86400;
            double moved[3];
            ASSERT_TRUE(element_body_motion(&orbit, from, to, moved));
            double a[3];
            double b[3];
            element_body_position(&orbit, from, 0.0, a);
            element_body_position(&orbit, to, 0.0, b);
            const double r = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(b[i] - a[i], moved[i], 5e-15 * r) << i;
            }
        }
    }
    ElementSet overflowing = constant_orbit(10.0, 20.0, 30.0, 10.0, 0.1, 2.0);
    overflowing.semi_major_axis.c3 = 1e308;
    const ElementSet declined[] = {
        constant_orbit(10.0, 20.0, 30.0, 10.0, 0.951, 2.0),
        constant_orbit(10.0, 20.0, 30.0, 90.0, 0.1, 2.0),
        constant_orbit(10.0, 20.0, 30.0, -270.0000005, 0.1, 2.0),
        constant_orbit(10.0, 20.0, 30.0, 10.0, -0.1, 2.0),
        overflowing,
    };
    // Ten centuries on, where the overflowing axis is 1e311 au.
    const double late = 2461394.5 + 365250;
    for (const ElementSet& orbit : declined) {
        SCOPED_TRACE(orbit.inclination.c0);
        double moved[3];
        EXPECT_FALSE(element_body_motion(&orbit, late, late + 0.001, moved));
    }
    feclearexcept(FE_ALL_EXCEPT);
    ASSERT_NE(-1, feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
    double moved[3];
    const bool made = element_body_motion(&overflowing, late, late + 0.001, moved);
    const int traps = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_FALSE(made);
    EXPECT_EQ(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO, traps);
}

// A place whose minute-later position comes from the body's displacement
// against the same place from orbit computations alone: the place, the
// distance, the light-time and the rates within what the light-time
// solution allows either (a straight-line step of up to 1e-10 au), in a
// span that carries its track, astrometric and apparent.  An orbit the
// displacement declines (e = 0.97) gives the computations' place exactly.
TEST(SkyMotion, RatesFromTheDisplacementMatchASecondComputation) {
    const ElementSet orbits[] = {
        constant_orbit(95.7, 100.0, 100.0, 2.0, 0.5, 1.96),
        constant_orbit(40.0, 150.0, 80.0, 10.0, 0.08, 2.77),
        constant_orbit(252.25, 77.46, 48.33, 7.0, 0.2056, 0.387),
        constant_orbit(100.5, 100.0, 40.0, 25.0, 0.97, 30.0),
    };
    const MagnitudeParams none = {MagnitudeModel::none, 0, 0};
    for (const ElementSet& orbit : orbits) {
        for (const bool apparent : {false, true}) {
            SCOPED_TRACE(testing::Message() << orbit.semi_major_axis.c0 << " " << apparent);
            BodyTrack moving = {};
            BodyTrack computing = {};
            for (int row = 0; row < 40; ++row) {
                const double tt_days = row * 1.3;
                const SkyTime time = {2461394.5, tt_days, 2461394.5, tt_days};
                const SkyObservers o = compute_observers(time, nullptr, apparent);
                const SkyPlace a = place_body(o.now, o.minute_later, element_body_position, &orbit,
                                              none, &moving, element_body_motion);
                const SkyPlace b = place_body(o.now, o.minute_later, element_body_position, &orbit,
                                              none, &computing);
                // Each place may stand on a straight-line step of up to 1e-10
                // au, at the date or a minute on.
                const double noise = 2e-10 / b.delta_au * arcsec_per_radian;
                EXPECT_LT(separation_arcsec(a, b), noise);
                EXPECT_NEAR(b.delta_au, a.delta_au, 2e-10);
                EXPECT_NEAR(b.light_time_min, a.light_time_min, 2e-10 / ERFA_DC * 1440);
                EXPECT_NEAR(b.ra_rate_arcsec_min, a.ra_rate_arcsec_min, noise);
                EXPECT_NEAR(b.dec_rate_arcsec_min, a.dec_rate_arcsec_min, noise);
                if (orbit.eccentricity.c0 > 0.95) {
                    EXPECT_EQ(b.ra_deg, a.ra_deg);
                    EXPECT_EQ(b.ra_rate_arcsec_min, a.ra_rate_arcsec_min);
                }
            }
        }
    }
}

// The motion between two directions built from known angles (in extended
// precision, then rounded): the change in RA times cos(Dec) and in Dec as
// constructed, to the vectors' own rounding (1e-15 rad).  RA across 0h,
// the poles, Dec across the equator, motions past the series' reach (a
// degree or two), lengths in au, no motion, and a zero vector.
TEST(SkyMotion, MotionBetweenTwoDirections) {
    struct Case {
        double ra_deg, dec_deg, ra_change_arcsec, dec_change_arcsec, length_au;
    };
    const Case cases[] = {
        {10, 20, 30, -15, 1},        {359.999, 5, 7.2, 0, 3.5}, {0.0005, -30, -3.6, 1, 0.01},
        {123, 89.99, 20, -10, 1},    {200, -89.999, 100, 3, 2}, {45, 0, 0, 10, 1},
        {45, 0.0001, 0, -0.72, 40},  {300, 10, 7200, 5400, 1},  {300, 10, -3600, -3600, 1},
        {179.9, -60, 720, 0.001, 5}, {80, 40, 0, 0, 1},
    };
    const auto direction_of = [](long double ra, long double dec, long double length, double v[3]) {
        v[0] = static_cast<double>(length * std::cos(dec) * std::cos(ra));
        v[1] = static_cast<double>(length * std::cos(dec) * std::sin(ra));
        v[2] = static_cast<double>(length * std::sin(dec));
    };
    const long double radian = 180.0L / 3.14159265358979323846264338327950288L;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ra_deg << " " << c.dec_deg << " " << c.ra_change_arcsec
                                        << " " << c.dec_change_arcsec);
        const long double ra = c.ra_deg / radian;
        const long double dec = c.dec_deg / radian;
        const long double ra_change = c.ra_change_arcsec / 3600.0L / radian;
        const long double dec_change = c.dec_change_arcsec / 3600.0L / radian;
        double from[3];
        double to[3];
        direction_of(ra, dec, c.length_au, from);
        direction_of(ra + ra_change, dec + dec_change, c.length_au, to);
        double ra_cos_dec = 1;
        double dec_moved = 1;
        motion_between(from, to, &ra_cos_dec, &dec_moved);
        EXPECT_NEAR(static_cast<double>(ra_change * std::cos(dec)), ra_cos_dec, 1e-15);
        EXPECT_NEAR(static_cast<double>(dec_change), dec_moved, 1e-15);
        if (c.ra_change_arcsec == 0 && c.dec_change_arcsec == 0) {
            EXPECT_EQ(0.0, ra_cos_dec);
            EXPECT_EQ(0.0, dec_moved);
        }
    }
    const double zero[3] = {0, 0, 0};
    const double somewhere[3] = {0.3, -2, 1};
    double ra_cos_dec = 1;
    double dec_moved = 1;
    motion_between(zero, somewhere, &ra_cos_dec, &dec_moved);
    EXPECT_EQ(0.0, ra_cos_dec);
    EXPECT_EQ(0.0, dec_moved);
}

// A place's magnitude, whose tan(alpha/2) comes from its vectors, is the
// law of the hand-checked test above at the place's own distances and
// phase angle (through the tangent of that angle), to 1e-12 magnitudes:
// a near-Earth orbit through a close pass, a main-belt one and a distant
// one, geocentric and apparent.
TEST(SkyMagnitude, APlaceCarriesTheLawAtItsOwnPhase) {
    const std::array<ElementSet, 3> orbits = near_main_and_distant_orbits();
    const MagnitudeParams law = {MagnitudeModel::asteroid, 12.0, 0.15};
    for (const ElementSet& orbit : orbits) {
        for (const bool apparent : {false, true}) {
            for (int row = 0; row < 30; ++row) {
                const double tt_days = row * 2.1;
                const SkyTime time = {2461394.5, tt_days, 2461394.5, tt_days};
                const SkyObservers o = compute_observers(time, nullptr, apparent);
                const SkyPlace place =
                    place_body(o.now, o.minute_later, element_body_position, &orbit, law, nullptr);
                ASSERT_TRUE(place.has_magnitude);
                double expected = 0;
                ASSERT_TRUE(asteroid_magnitude(12.0, 0.15, place.r_au, place.delta_au,
                                               place.phase_deg, &expected));
                EXPECT_NEAR(expected, place.magnitude, 1e-12)
                    << orbit.semi_major_axis.c0 << " " << row << " phase " << place.phase_deg;
            }
        }
    }
}

} // namespace
