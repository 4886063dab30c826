// Where the observer is at one date: the Earth, the Sun and the site,
// computed once per date for every body seen at it.
#pragma once

#include "astrometry/sky_time.hpp"

namespace orbpos {

// A site on the Earth: geodetic, or by an observatory code's parallax
// constants.
struct SkySite {
    double longitude_deg; // east longitude, degrees, [-180, 360]
    double latitude_deg;  // geodetic latitude, degrees, [-90, 90]
    double height_m;      // height above the WGS84 ellipsoid, metres
    // Set for a site given by parallax constants, which then stand for the
    // latitude and height (unused).
    bool by_parallax = false;
    double rho_cos_phi = 0; // Earth equatorial radii
    double rho_sin_phi = 0;
};

struct SkyKernel;

// The Earth's state, ICRF axes (BCRS), au and au/day: from the planetary
// kernel where it covers the date, else from eraEpv00.
struct EarthSample {
    double helio_au[3];
    double helio_au_per_day[3];
    double bary_au[3];
    double bary_au_per_day[3];
};

// The Earth's orientation: bias-precession-nutation and the equation of
// the origins.
struct RotationSample {
    double npb[3][3];            // eraPnm06a: ICRF to true equator and equinox of date
    double equation_origins_rad; // eraEors: ERA - GST, radians
};

// Everything a body's place needs about the observer at one date.
struct ObserverState {
    double tt_jd;                       // the date, TT, as one Julian Day, days
    double sun_bary_au[3];              // the Sun, barycentric, ICRF, au
    double sun_bary_au_per_day[3];      // its velocity, au/day
    double observer_bary_au[3];         // the observer, barycentric, ICRF, au
    double observer_bary_au_per_day[3]; // its velocity, au/day
    double observer_helio_au[3];        // the observer relative to the Sun, au
    bool apparent;                      // npb holds the matrix to the true equator
    double npb[3][3];                   // ICRF to true equator and equinox of date
    double site_au[3];                  // the observer from the Earth's centre, ICRF, au
};

// The Earth at a date.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
EarthSample sample_earth(double tt_jd1, double tt_jd2);

// The Earth's orientation at a date: eraPnm06a, then the equation of the
// origins from the CIO locator eraS06.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
RotationSample sample_rotation(double tt_jd1, double tt_jd2);

// The Earth's orientation from ERFA's short nutation series, IAU 2000B
// (eraNut00b, 77 terms, 2 us against 36 for the full series), under the
// IAU 2006 precession (eraPn06), then the equation of the origins from
// eraS06: within 4 mas of sample_rotation over 1850-2150
// (SkyRotation.ShortSeriesWithinFourMilliarcseconds), for what needs the
// sky's turning to a second of time, not the place to 0.01 mas.
//   tt_jd1, tt_jd2  TT, two-part Julian Day, days
RotationSample sample_rotation_short(double tt_jd1, double tt_jd2);

// Whether the observer needs the Earth's orientation: for the apparent
// place or a site.
inline bool needs_rotation(const SkySite* site, bool apparent) {
    return apparent || site != nullptr;
}

// The observer from the samples at its date.
//   time      the date (TT, and UT1 for a site)
//   earth     sample_earth at time
//   rotation  sample_rotation at time; read only if needs_rotation
//   site      the site, or nullptr for the geocentre
//   apparent  whether the places are apparent (the matrix is kept)
// The site's position and velocity come from eraPvtob (polar motion 0), or
// for parallax constants from parallax_site_terrestrial, turned to the ICRF
// by the whole celestial-to-terrestrial matrix R3(GST) NPB, GST = ERA(UT1) -
// equation of the origins.
ObserverState observer_from_samples(const SkyTime& time, const EarthSample& earth,
                                    const RotationSample& rotation, const SkySite* site,
                                    bool apparent);

// The Earth a short time later: moved at its velocity with the Sun's pull
// (the Moon's pull on the Earth, 1.6e-6 au/day^2, leaves 4e-13 au over a
// minute); the Sun moves at its velocity.
//   earth  the Earth at a date
//   days   the time to move it by, days (a minute: motion_interval_days)
EarthSample earth_moved(const EarthSample& earth, double days);

// The observer at a date and one minute (TT and UT1) later, for a body's
// place and its motion.
struct SkyObservers {
    ObserverState now;
    ObserverState minute_later;
};

// Both observers from the samples at the date: the Earth a minute later
// from earth_moved, the orientation the same (it turns by 1e-4" a minute),
// a site turned by the Earth's rotation.
SkyObservers observers_from_samples(const SkyTime& time, const EarthSample& earth,
                                    const RotationSample& rotation, const SkySite* site,
                                    bool apparent);

// The Earth at a date from the kernel where it covers the date, else from
// eraEpv00.
//   kernel  the planetary kernel, or nullptr
// Returns false where the kernel covers the date but a record cannot be
// read (the kernel is then failed, its reason kept).
bool sample_earth_from(SkyKernel* kernel, double tt_jd1, double tt_jd2, EarthSample* earth);

// Both observers at a date: eraEpv00 once, eraPnm06a once where needed.
SkyObservers compute_observers(const SkyTime& time, const SkySite* site, bool apparent);

// Both observers at a date: the Earth once (sample_earth_from), eraPnm06a
// once where needed.  Returns false as sample_earth_from.
bool compute_observers_from(const SkyTime& time, const SkySite* site, bool apparent,
                            SkyKernel* kernel, SkyObservers* observers);

} // namespace orbpos
