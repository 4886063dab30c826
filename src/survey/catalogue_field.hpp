// The selections of orbpos-sky's catalogue mode: a circular field on the
// sky (-r) and a magnitude limit (-m).
#pragma once

namespace orbpos {

// A circle on the sky, in the frame of the places printed (the ICRF, or the
// true equator and equinox of date for apparent places).
struct SkyField {
    double ra_deg;     // centre, right ascension, degrees, [0, 360)
    double dec_deg;    // centre, declination, degrees, [-90, 90]
    double radius_deg; // radius, degrees, (0, 180]
};

// Reads -r's argument RA,DEC,RADIUS.
//   text   RA and DEC in degrees, or RA as HH:MM[:SS] (hours) and DEC as
//          [+-]DD:MM[:SS] (degrees), each field possibly fractional in its
//          last part; RADIUS in degrees
//   field  returned
// Returns false for anything else: a missing part, RA outside [0, 360) (24h),
// DEC outside [-90, 90], minutes or seconds of 60 or more, a radius that is
// not in (0, 180].
bool parse_sky_field(const char* text, SkyField* field);

// Whether a place lies within the field (on its edge counts).
//   ra_deg, dec_deg  the place, degrees
// The separation is ERFA's eraSeps, accurate at every angle.
bool within_field(const SkyField& field, double ra_deg, double dec_deg);

} // namespace orbpos
