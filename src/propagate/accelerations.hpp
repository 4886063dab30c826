// The accelerations of massless bodies under the perturbers: -GM d / |d|^3
// from every perturber but the body itself (d the body less the
// perturber), and the Sun's first post-Newtonian term for a test particle,
// GM / (c^2 r^3) ((4 GM / r - v^2) r + 4 (r . v) v), r and v relative to
// the Sun (propagation.hpp says why that form).
//
// The bodies' coordinates are laid out axis by axis, body by body within an
// axis: x[axis * count + body], so that the bodies are taken two at a time.
#pragma once

#include "propagate/perturbers.hpp"

#include <cstddef>

namespace orbpos {

// The accelerations of bodies[0..count) under the perturbers at places.
//   own    each body's own index in perturbers, or -1: the one it is itself
//   x, v   positions (au) and velocities (au/day), barycentric ICRF
//   a      filled with the accelerations, au/day^2, in the same layout
void perturbed_accelerations(const PerturberPlaces& places, const int* own, std::size_t count,
                             const double* x, const double* v, double* a);

// The accelerations under the Sun alone, Newtonian, at rest at the origin
// (the two-body problem), au/day^2; x from the Sun, au, laid out as above.
void sun_accelerations(std::size_t count, const double* x, double* a);

} // namespace orbpos
