// The constants of orbpos-sky's astrometry, each once, with its unit.
#pragma once

#include "base/constants.hpp"

namespace orbpos {

// The obliquity of the ecliptic of J2000 that turns the element files'
// ecliptic positions to the ICRF equator: 84381.448 arcseconds (IAU 1976),
// radians.  No frame bias is applied on top.
inline constexpr double j2000_obliquity_rad = j2000_obliquity_arcsec * radians_per_arcsec;

// The Earth's equatorial radius, WGS84's, km: a body nearer the Earth's
// centre is within the Earth, or under 21 km above its poles.
inline constexpr double earth_equatorial_radius_km = 6378.137;

// The interval of the motion columns: positions one minute apart, days.
inline constexpr double motion_interval_days = 60.0 / seconds_per_day;

// The light-time solution ends once a correction is below this, days.
inline constexpr double light_time_tolerance_days = 1e-13;

// At most this many light-time corrections: the iteration gains four
// digits a step for any body slower than light, so a dozen is a bound that
// is never reached by a body on a solar orbit.
inline constexpr int light_time_iterations_max = 40;

// The position error, au, below which a light-time step uses the body's
// motion (the last computed position moved at its velocity) instead of a
// new orbit computation: 1e-10 au is 6e-13 days of light-time.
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

} // namespace orbpos
