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

// The Julian Day of 1970 January 1 0h, where the Gregorian day count of
// base/gregorian_date starts (and POSIX time): 2440587.5.
inline constexpr double unix_epoch_julian_day = 2440587.5;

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

// The places on the sky.

// The obliquity of the ecliptic of J2000 that turns the element files'
// ecliptic positions to the ICRF equator: 84381.448 arcseconds (IAU 1976),
// radians.  No frame bias is applied on top.
inline constexpr double j2000_obliquity_rad = j2000_obliquity_arcsec * radians_per_arcsec;

// The Earth's equatorial radius, WGS84's, km: a body nearer the Earth's
// centre is within the Earth, or under 21 km above its poles.
inline constexpr double earth_equatorial_radius_km = 6378.137;

// The Earth's rate of rotation, radians per second of UT1: 1.00273781191135448
// turns a day of 86400 s (the ratio of the Earth rotation angle to UT1, IAU
// 2000 Resolution B1.8), the rate ERFA's eraPvtob gives a site's velocity.
inline constexpr double earth_rotation_rad_per_s = 1.00273781191135448 * 2 * pi / seconds_per_day;

// The interval of the motion columns: positions one minute apart, days.
inline constexpr double motion_interval_days = 60.0 / seconds_per_day;

// TDB - TT, seconds, as the series of the USNO Circular 179 (G. H. Kaplan,
// 2005), eq. 2.6: sum of amplitude sin(rate T + phase), T in Julian
// centuries of TT from J2000, plus a last term T sin(...).  Within 10 us of
// ERFA's full series (eraDtdb, geocentric) over 1850-2150 (9.5 us at most),
// which moves a place by 0.01 mas at most (the Moon's 1 km/s across its
// 384400 km); the 1.7 ms of the whole difference would move the Moon by
// 1 mas and the Sun by 0.07 mas, so TT is never taken as TDB.
struct TdbTerm {
    double amplitude_s;
    double rate_rad_per_century;
    double phase_rad;
};
inline constexpr TdbTerm tdb_minus_tt_terms[] = {
    {0.001657, 628.3076, 6.2401}, {0.000022, 575.3385, 4.2970}, {0.000014, 1256.6152, 6.1969},
    {0.000005, 606.9777, 4.0212}, {0.000005, 52.9691, 0.4444},  {0.000002, 21.3299, 5.5431},
};
inline constexpr TdbTerm tdb_minus_tt_secular_term = {0.000010, 628.3076, 4.2490};

// The light-time solution ends once a correction is below this, days.
inline constexpr double light_time_tolerance_days = 1e-13;

// At most this many light-time corrections: the iteration gains four
// digits a step for any body slower than light, so a dozen is a bound that
// is never reached by a body on a solar orbit.
inline constexpr int light_time_iterations_max = 40;

// The position error, au, below which a light-time step uses the body's
// motion (the last computed position moved at its velocity) instead of a
// new orbit computation: 1e-10 au is 6e-13 days of light-time, and 0.02
// mas seen from 1 au; for a body nearer than 1 au it is taken in
// proportion to the distance, the same angle (4 cm at the Moon).
inline constexpr double linear_motion_error_max_au = 1e-10;

// The most a body's displacement (its motion reckoned from one computed
// position) may be off, au: a hundredth of the straight-line step's.
inline constexpr double displacement_error_max_au = 1e-12;

// The Sun's GM, au^3/day^2 (the square of the Gaussian constant): the
// acceleration that bounds the error of the body's straight-line motion.
inline constexpr double sun_gm_au3_per_day2 = 0.01720209895 * 0.01720209895;

// Below this tangent an angle between two directions comes from the
// inverse tangent's series (to u^9: the next term is below 1e-20 of it).
inline constexpr double small_angle_series_max = 0.01;

// The limiter of the Sun's light deflection, as for a body at 1 au.
inline constexpr double deflection_limiter = 1e-6;

// The H, G phase law's constants (IAU 1985): Phi_i = exp(-A_i tan(alpha/2)^B_i).
inline constexpr double hg_a1 = 3.33;
inline constexpr double hg_b1 = 0.63;
inline constexpr double hg_a2 = 1.87;
inline constexpr double hg_b2 = 1.22;

// Within these the magnitude laws cannot overflow or divide by zero: a
// parameter (H, G or the comet's slope, magnitudes) at most 1e6 in size
// and distances 1e-100..1e100 au keep every term below 1e9; the phase's
// half-angle tangent is at most 1.6e16 (eraSepp's angle is at most pi).
inline constexpr double magnitude_parameter_tame_max = 1e6;
inline constexpr double magnitude_distance_tame_min_au = 1e-100;
inline constexpr double magnitude_distance_tame_max_au = 1e100;

// The perturbed orbits: the masses and the speed of light of JPL DE431
// (W. M. Folkner et al., "The Planetary and Lunar Ephemerides DE430 and
// DE431", IPN Progress Report 42-196, 2014, Table 8; the constants GMS,
// GM1..GM9, GMB and EMRAT of the DE431 header), GM in au^3/day^2 of the au
// of 149597870.7 km.  Jupiter to Pluto are their systems'; the Earth and
// the Moon share GMB in the ratio EMRAT.
inline constexpr double de431_gm_sun_au3_per_day2 = 2.9591220828559115e-4;        // GMS
inline constexpr double de431_gm_mercury_au3_per_day2 = 4.9125474514508118e-11;   // GM1
inline constexpr double de431_gm_venus_au3_per_day2 = 7.2434524861627027e-10;     // GM2
inline constexpr double de431_gm_earth_moon_au3_per_day2 = 8.997011346712499e-10; // GMB
inline constexpr double de431_gm_mars_au3_per_day2 = 9.5495351057792580e-11;      // GM4
inline constexpr double de431_gm_jupiter_au3_per_day2 = 2.8253458420837780e-7;    // GM5
inline constexpr double de431_gm_saturn_au3_per_day2 = 8.4597151856806587e-8;     // GM6
inline constexpr double de431_gm_uranus_au3_per_day2 = 1.2920249167819693e-8;     // GM7
inline constexpr double de431_gm_neptune_au3_per_day2 = 1.5243589007842762e-8;    // GM8
inline constexpr double de431_gm_pluto_au3_per_day2 = 2.1750964648933581e-12;     // GM9
// EMRAT, the Earth's mass over the Moon's, dimensionless.
inline constexpr double de431_earth_moon_mass_ratio = 81.300569074190620;
// The four largest asteroids' GM, au^3/day^2: Ceres as DE431's
// integrations of Ceres in this project take it, Pallas, Juno and Vesta as
// JPL's perturber file gives them (IOM 392R-21-005, Table 1, which keeps
// DE430/DE431's values for these three).
inline constexpr double de431_gm_ceres_au3_per_day2 = 1.3964518567181e-13;
inline constexpr double de431_gm_pallas_au3_per_day2 = 3.0471146330043200e-14;
inline constexpr double de431_gm_juno_au3_per_day2 = 4.2823439677995011e-15;
inline constexpr double de431_gm_vesta_au3_per_day2 = 3.8548000225257904e-14;
// The speed of light, au/day: 299792.458 km/s (SI) times 86400 s over km_per_au.
inline constexpr double light_au_per_day = 299792.458 * 86400.0 / 149597870.7;

// The propagation's bounds.
// A step is at most this fraction of the time a perturber other than the
// Sun would take to reach the body at their present relative speed, or to
// pull it in from rest, whichever is shorter.
inline constexpr double close_approach_step_fraction = 0.2;
// Nor is a step near a perturber shorter than this fraction of that time,
// whatever the error asks: the forces' rounding (1e-12 of the Earth's pull
// at 40,000 km, the place of each from a barycentre 1 au off) is all the
// 7th-order term then measures, and would shrink the steps without end.
inline constexpr double close_approach_step_least = 0.001;
// The bound holds within this distance of the Earth, au, and within its
// like for the other perturbers (the distance scaled by the cube root of
// their mass over the Earth's).
inline constexpr double approach_reach_earth_au = 0.5;
// A step below this, days (0.86 ms), is a collision, not an encounter.
inline constexpr double propagation_step_min_days = 1e-8;
// The Gauss-Radau spacings of the 15th-order integrator, fractions of a
// step: 0 and the roots of (P7(2h - 1) + P8(2h - 1)) / h, P the Legendre
// polynomials (solved in 50 digits with python3 mpmath).
inline constexpr int gauss_radau_nodes = 8;
inline constexpr double gauss_radau_spacings[gauss_radau_nodes] = {
    0.0,
    0.05626256053692214646565219,
    0.1802406917368923649875799,
    0.3526247171131696373739078,
    0.5471536263305553830014486,
    0.7342101772154105315232106,
    0.8853209468390957680903598,
    0.9775206135612875018911745,
};
// The step control: the 7th-order term's size over the acceleration's, per
// step, that the next step is chosen to meet (dimensionless); a step whose
// successor comes out shorter than the safety fraction of it is done again,
// and a step grows at most by its inverse.
inline constexpr double gauss_radau_epsilon = 1e-9;
inline constexpr double gauss_radau_safety = 0.25;
// The predictor-corrector stops once the 7th-order term changes by less
// than this over the acceleration's size, or after so many passes.
inline constexpr double gauss_radau_converged = 1e-16;
inline constexpr int gauss_radau_passes_max = 12;
// A step that starts on a seam of the kernel's records reads the
// perturbers' places at its start this far inside it, days (0.86 ms, some
// twenty times the rounding of a Julian Day near 2.5e6 in double), so that
// they come from the records it lies in.
inline constexpr double seam_step_in_days = 1e-8;
// At most this many steps in one propagation: a main-belt year takes ten
// or so, a century of close approaches some thousands.
inline constexpr long propagation_steps_max = 2000000;

// Risings, settings and twilight.

// The refraction that lifts a body on the horizon, degrees: 34', the
// almanacs' standard value (the Astronomical Almanac's Explanatory
// Supplement, risings and settings).
inline constexpr double horizon_refraction_deg = 34.0 / 60.0;
// The airless altitude of the Sun's centre when its upper limb rises or
// sets, degrees: -50', the refraction and a semi-diameter of 16' (the
// same almanacs' value).
inline constexpr double sun_rise_set_altitude_deg = -50.0 / 60.0;
// The airless altitudes of the Sun's centre that bound the twilights,
// degrees: civil -6, nautical -12, astronomical -18 (the same almanacs').
inline constexpr double civil_twilight_altitude_deg = -6.0;
inline constexpr double nautical_twilight_altitude_deg = -12.0;
inline constexpr double astronomical_twilight_altitude_deg = -18.0;
// The Moon's mean radius, km: 1737.4 (IAU Working Group on Cartographic
// Coordinates and Rotational Elements, 2009).
inline constexpr double moon_radius_km = 1737.4;

} // namespace orbpos
