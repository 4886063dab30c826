// The shared constants against their definitions, computed here in extended
// precision from pi and rounded once: a digit lost or changed shows.
#include "base/constants.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Equality is exact, so a definition has to round to the very double the constant holds. Dividing
// before the cast matters: where long double is wider than double, pi / 180 is rounded to double
// once, whereas a pi already cut to double would carry its own error into the quotient.
TEST(Constants, AgreeWithTheirDefinitions) {
    constexpr long double pi = std::numbers::pi_v<long double>;
    struct Case {
        double constant;
        double defined;
        const char* why;
    };
    // A row that sets one constant against another proves only that the two agree, so km_per_au
    // also has a row with its number written out. The obliquity row works out to 82800 + 1560 +
    // 21.448 = 84381.448 arcseconds.
    const Case cases[] = {
        {orbpos::pi, static_cast<double>(pi), "pi"},
        {orbpos::radians_per_degree, static_cast<double>(pi / 180), "pi/180"},
        {orbpos::radians_per_degree, 0.017453292519943295, "the value orbpos's output rests on"},
        {orbpos::degrees_per_radian, static_cast<double>(180 / pi), "180/pi"},
        {orbpos::arcsec_per_radian, static_cast<double>(648000 / pi), "648000/pi"},
        {orbpos::radians_per_arcsec, static_cast<double>(pi / 648000), "pi/648000"},
        {orbpos::seconds_per_day, 24.0 * 60 * 60, "24 hours of 3600 s"},
        {orbpos::minutes_per_day, 24.0 * 60, "24 hours of 60 minutes"},
        {orbpos::julian_century_days, 100 * 365.25, "100 Julian years of 365.25 days"},
        {orbpos::metres_per_au, orbpos::km_per_au * 1000, "the au in metres and in km"},
        {orbpos::km_per_au, 149597870.7, "IAU 2012 Resolution B2"},
        {orbpos::gaussian_k, 0.01720209895, "IAU 1938"},
        {orbpos::j2000_obliquity_arcsec, 23 * 3600 + 26 * 60 + 21.448, "23 deg 26' 21.448\""},
        {orbpos::j2000_julian_day, 2451544.5 + 0.5,
         "2000 January 1 is JD 2451544.5 at 0h; J2000 is at 12h"},
        {static_cast<double>(orbpos::daf_record_bytes), 128.0 * 8, "128 words of 8 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.defined, c.constant);
    }
}

} // namespace
