// The Gaussian gravitational constant of the two-body orbits about the Sun.
#pragma once

namespace orbpos {

// k, au^(3/2) per day: the Sun's GM is k^2 au^3/day^2, and a body at a au
// moves k / a^(3/2) radians a day.
inline constexpr double gaussian_k = 0.01720209895;

} // namespace orbpos
