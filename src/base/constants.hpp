// The constants every command shares, each once: what it is, its unit and
// where its value comes from.  A constant one routine alone needs stays
// with that routine.
#pragma once

namespace orbpos {

// pi, the ratio of a circle's circumference to its diameter, rounded to a
// double.
inline constexpr double pi = 3.14159265358979323846264338327950288;

// Radians per degree: pi/180 rounded to a double, 0.017453292519943295.
// Degrees to radians multiply by it; orbpos's orbit computation also divides
// by it for radians to degrees, and its output depends on this value, bit
// for bit.
inline constexpr double radians_per_degree = 0.017453292519943295;

// Degrees per radian: 180/pi rounded to a double.
inline constexpr double degrees_per_radian = 57.295779513082320876798;

// Arcseconds per radian: 648000/pi rounded to a double.
inline constexpr double arcsec_per_radian = 206264.80624709635515647;

// Radians per arcsecond: pi/648000 rounded to a double.
inline constexpr double radians_per_arcsec = 4.848136811095359935899141e-6;

// Seconds in a day (of 86400 SI seconds, as Julian Days count them).
inline constexpr double seconds_per_day = 86400.0;

// The Julian Day of the epoch J2000, 2000 January 1 12h: 2451545.0 (IAU
// 1976).  Ephemeris kernels count TDB seconds from it.
inline constexpr double j2000_julian_day = 2451545.0;

// Minutes in a day.
inline constexpr double minutes_per_day = 1440.0;

// Days in a Julian century, the unit of time T of the element polynomials.
inline constexpr double julian_century_days = 36525.0;

// The astronomical unit, km: 149597870.7 exactly (IAU 2012 Resolution B2).
inline constexpr double km_per_au = 149597870.7;

// The astronomical unit, metres.
inline constexpr double metres_per_au = 149597870.7e3;

// The Gaussian gravitational constant k, au^(3/2) per day: the Sun's GM is
// k^2 au^3/day^2, and a body at a au moves k / a^(3/2) radians a day
// (IAU 1938, the definition of the au before 2012).
inline constexpr double gaussian_k = 0.01720209895;

// The obliquity of the ecliptic of J2000, arcseconds: 84381.448 (IAU 1976),
// the ecliptic the element files are given in.
inline constexpr double j2000_obliquity_arcsec = 84381.448;

// The bytes of a record of a NAIF Double precision Array File (DAF, the
// form of the JPL ephemeris kernels): 128 words of 8 bytes.
inline constexpr int daf_record_bytes = 1024;

} // namespace orbpos
