// JPL DE431 positions through the Swiss Ephemeris files, for tests and data.
//
// Every position is in the ecliptic of J2000 that the element files use:
// the ICRF equator, as DE431 gives it, turned about the x-axis by the
// obliquity of J2000, 84381.448".  The library's own J2000 ecliptic (its
// frame-biased dynamical equator turned by 84381.406") lies about 0.04"
// from it and is not used.  Jupiter to Pluto are their systems'
// barycentres, as DE431 gives them, not the planets themselves.
#pragma once

// Fills xyz with the body's heliocentric geometric position at jd (TT), au,
// in the ecliptic of J2000 on the ICRF.  Returns nullptr, or what went wrong
// (an unknown body, or a position not from the ephemeris files).
//   body  mercury venus emb mars jupiter saturn uranus neptune pluto
const char* reference_position(const char* body, double jd, double xyz[3]);

// Turns a position or velocity from the ICRF equator to the ecliptic of
// J2000 (84381.448" about the x-axis), in place; any unit.
void icrf_to_ecliptic(double xyz[3]);

// The bodies reference_position knows, each with the library's own number
// for it (SE_MERCURY ...; "emb" is SE_EARTH, whose position the Moon's turns
// to the barycentre).
struct ReferenceBody {
    const char* name;
    int library_id;
};
inline constexpr int reference_body_count = 9;
extern const ReferenceBody reference_bodies[reference_body_count];
