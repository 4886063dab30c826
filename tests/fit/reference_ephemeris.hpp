// JPL DE431 positions through the Swiss Ephemeris files, for tests and data.
#pragma once

// Fills xyz with the body's heliocentric geometric position at jd (TT), au,
// mean ecliptic and equinox of J2000.  Returns nullptr, or what went wrong
// (an unknown body, or a position not from the ephemeris files).
const char* reference_position(const char* body, double jd, double xyz[3]);
