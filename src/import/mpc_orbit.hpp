// One orbit line of the Minor Planet Center's catalogues, read.
//
// Two formats, told apart per line: the minor planets' (MPCORB.DAT and the
// daily extracts) and the comets' (CometEls.txt).  Columns are 1-based as in
// the Minor Planet Center's format descriptions.
#pragma once

#include <cstddef>

namespace orbpos {

enum class MpcLineKind { minor_planet, comet, blank, dashes, other };

// What kind of line text[0..length) is, from its layout alone: blank,
// a line of dashes (the end of MPCORB.DAT's header), one that has the
// layout of an orbit line of either format, or something else.
MpcLineKind mpc_line_kind(const char* text, std::size_t length);

// Osculating elements as the catalogues give them, angles in the mean
// ecliptic and equinox of J2000.
struct MpcOrbit {
    bool comet;
    double epoch_jd;                // epoch of osculation, Julian Day (TT), days
    int epoch_year, epoch_month;    // the epoch as a date, for the file's comments
    double epoch_day;               // with its fraction
    double mean_anomaly_deg;        // M at the epoch; for a comet, from the perihelion time
    double perihelion_argument_deg; // argument of perihelion
    double node_deg;                // longitude of the ascending node
    double inclination_deg;         // inclination
    double eccentricity;            // 0 <= e < 1
    double mean_motion_deg_per_day; // n
    double semi_major_axis_au;      // a
    double perihelion_jd;           // comets: time of perihelion passage T, Julian Day
    double perihelion_distance_au;  // comets: q
    char readable[64];              // "(1) Ceres", "C/1995 O1 (Hale-Bopp)"
};

// Reads a line of either format into *orbit.  Returns nullptr on success,
// otherwise the reason the line is no valid orbit, in words for a message.
const char* read_mpc_orbit(const char* text, std::size_t length, MpcLineKind kind, MpcOrbit* orbit);

} // namespace orbpos
