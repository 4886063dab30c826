// Where a place stands on a site's sky: azimuth, altitude, hour angle and
// airmass, through ERFA's observed-place routines.
#pragma once

#include "astrometry/observer.hpp"

#include <cstddef>
#include <erfa.h>

namespace orbpos {

// The air a refracted place is seen through, as ERFA's eraRefco takes it.
struct Atmosphere {
    double pressure_hpa;
    double temperature_c;
    double relative_humidity; // 0 to 1
    double wavelength_um;     // micrometres; above 100, radio
};

// The standard air: 1013.25 hPa (the standard atmosphere at sea level),
// 15 degrees C, dry, seen at 0.55 micrometres (the visual band).
inline constexpr Atmosphere standard_atmosphere = {1013.25, 15.0, 0.0, 0.55};

// The site's geodetic longitude, latitude and height above the WGS84
// ellipsoid: as given, or eraGc2gd of the parallax constants' site.
//   longitude_rad, latitude_rad  returned, radians
//   height_m                     returned, metres
void geodetic_site(const SkySite& site, double* longitude_rad, double* latitude_rad,
                   double* height_m);

// The site's frame at one date, computed once for every place seen at it.
struct HorizonFrame {
    eraASTROM astrom;            // from the CIO-based place to the observed one
    eraASTROM airmass_astrom;    // the same, refracted as the airmass needs
    double equation_origins_rad; // ERA - GST: the CIO-based RA less the equinox-based
};

// The frame of a site at a date: eraApco on the Earth and orientation the
// places are computed with (no polar motion), the site's geodetic
// longitude, latitude and height (eraGc2gd of the parallax constants' site
// for a code), and the refraction constants of eraRefco.
//   time        the date (TT and UT1)
//   earth       sample_earth at time
//   rotation    sample_rotation at time
//   site        the site
//   refraction  the air the observed place is refracted through, or
//               nullptr for none; the airmass is taken through it, or
//               through standard_atmosphere where it is nullptr
void begin_horizon_frame(const SkyTime& time, const EarthSample& earth,
                         const RotationSample& rotation, const SkySite& site,
                         const Atmosphere* refraction, HorizonFrame* frame);

struct HorizontalPlace {
    double azimuth_deg;    // from north through east, degrees, [0, 360)
    double altitude_deg;   // above the horizon, degrees, [-90, 90]
    double hour_angle_deg; // west of the meridian, degrees, (-180, 180]
    bool has_airmass;      // false below the horizon
    double airmass;        // relative to the zenith's, dimensionless
};

// The horizontal place of an astrometric place (ICRF, topocentric): eraAtciq
// (the Sun's deflection as for a distant source, the aberration by the
// site's barycentric velocity, the CIO-based place), then eraAtioq (the
// Earth's rotation, refraction).
//   ra_deg, dec_deg  the astrometric place, degrees
HorizontalPlace horizontal_of_astrometric(const HorizonFrame& frame, double ra_deg, double dec_deg);

// The horizontal place of an apparent place (true equator and equinox of
// date, deflected and aberrated): its right ascension turned by the
// equation of the origins to the CIO-based place, then eraAtioq.
//   ra_deg, dec_deg  the apparent place, degrees
HorizontalPlace horizontal_of_apparent(const HorizonFrame& frame, double ra_deg, double dec_deg);

// The airmass of Pickering (2002), X = 1 / sin(h + 244 / (165 + 47 h^1.1)),
// h the apparent altitude in degrees: 1 at the zenith, 2.0 at 30 degrees,
// 38.7 on the horizon.
//   apparent_altitude_deg  degrees, 0 to 90
double pickering_airmass(double apparent_altitude_deg);

// The longest horizontal columns, bytes, terminator excluded.
inline constexpr std::size_t horizontal_columns_bytes_max = std::size_t{4} * 26;

// Writes "\tazimuth (deg)\taltitude (deg)\thour angle (deg)\tairmass";
// returns the bytes written.
std::size_t format_horizontal_header(char* text);

// Writes the four columns, each after a tab, in the fewest digits that read
// back as the same double, the airmass empty where there is none; returns
// the bytes written.
std::size_t format_horizontal_columns(const HorizontalPlace& place, char* text);

} // namespace orbpos
