// orbpos-sky's catalogue mode: every body of a Minor Planet Center
// catalogue at one date, computed on a pool of threads, written in the
// catalogue's order.
#pragma once

#include "astrometry/horizontal.hpp"
#include "astrometry/observer.hpp"
#include "astrometry/sky_time.hpp"
#include "survey/catalogue_field.hpp"

namespace orbpos {

struct CatalogueRequest {
    const char* path;             // the catalogue, "-" for standard input
    const SkySite* site;          // -s, or nullptr for the geocentre
    double ut1_minus_utc_s;       // -u, seconds
    GivenDate date;               // the date, in its scale
    SkyField field;               // -r, where has_field
    double magnitude_limit;       // -m, magnitudes: rows at or brighter than it
    double altitude_min_deg;      // -A, degrees: rows at or above it on the site's sky
    double elongation_min_deg;    // -l, degrees: rows at least that far from the Sun
    const Atmosphere* refraction; // -R: the air -A's altitude is refracted through, or nullptr
    SkyKernel* kernel;            // the planetary kernel, or nullptr: the Earth's source
    int threads;                  // -j, from 1
    TimeScale scale;              // the scale of the date
    bool apparent;                // apparent places (-a), else astrometric
    bool sexagesimal;             // -x
    bool iso_date;                // -I: the date column as ISO 8601
    bool has_field;
    bool has_limit;
    bool has_altitude_min;
    bool has_elongation_min;
    // -D: rows only where the Sun's centre is 18 degrees or more below the
    // site's horizon (airless), else none and a note
    bool dark;
    // -H: each row gains the site's columns (catalogue_horizontal_header)
    bool horizontal;
    // -k: each body on its two-body orbit of the line's elements; else its
    // orbit is moved to the date under the perturbers, and kernel is one
    // that covers the date (each computing thread opens its own from
    // kernel->path)
    bool two_body;
};

// The most threads -j asks for.
inline constexpr int catalogue_threads_max = 256;

// Reads the catalogue and writes a header and one row per body kept on
// standard output: the body's designation, then orbpos-sky's columns.
// Lines that are no orbit are reported as "FILE:LINE: reason" and the run
// goes on; a summary line on standard error ends it, its last words
// "perturbed" or "two-body".
// Returns the exit status: 0, 1 (the catalogue cannot be opened or read,
// some line was refused, a write error), 2 (a console break).
int run_catalogue(const CatalogueRequest& request);

} // namespace orbpos
