// One orbit line of the Minor Planet Center's catalogues, read.
//
// Two formats, told apart per line: the minor planets' (MPCORB.DAT and the
// daily extracts) and the comets' (CometEls.txt).  Columns are 1-based as in
// the Minor Planet Center's format descriptions.
#pragma once

#include <cstddef>

namespace orbpos {

enum class MpcLineKind { minor_planet, comet, blank, dashes, other };

// What is said of a line too long to be an orbit line (they have 202
// bytes), and of an orbit line whose readable designation has no letter
// or digit to name the body by, by every command that reads them.
inline constexpr char line_too_long_reason[] = "the line is too long for an orbit line";
inline constexpr char nameless_body_reason[] =
    "the body's name or designation has no letter or digit";

// What kind of line text[0..length) is, from its layout alone: blank,
// a line of dashes (the end of MPCORB.DAT's header), one that has the
// layout of an orbit line of either format, or something else.  An orbit
// line whose columns have shifted by one or two still counts as one, so
// that reading it can say so.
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
    double eccentricity;            // 0 <= e < 1 (any e >= 0 for OrbitShapes::any)
    double mean_motion_deg_per_day; // n
    double semi_major_axis_au;      // a
    double perihelion_jd;           // comets: time of perihelion passage T, Julian Day
    double perihelion_distance_au;  // comets: q
    char readable[64];              // "(1) Ceres", "C/1995 O1 (Hale-Bopp)"
    // The magnitude parameters, if the line gives them: a minor planet's
    // absolute magnitude H and slope G (0.15 where G is blank), a comet's
    // absolute magnitude H and slope K (m1 = H + 5 log10 Delta + 2.5 K log10 r).
    bool has_magnitude;
    double absolute_magnitude; // H, magnitudes
    double magnitude_slope;    // G (minor planet) or K (comet), dimensionless
    char fault[80];            // the reason's words when they name a column
};

// Reads a line of either format into *orbit, without allocating.  Returns
// nullptr on success, otherwise the reason the line is no valid orbit, in
// words for a message (static, or in orbit->fault while *orbit lives).
// Every separator column of the format must be blank and no tab may stand
// in its columns, else the reason is "column N should be blank: the line's
// columns have shifted" (or "column N holds a tab: ...").  A minor planet
// whose readable designation (columns 167-194) is blank is named by its
// packed designation (columns 1-7), unpacked where the packing is one of
// the Minor Planet Center's: 00001 -> (1), A0001 -> (100001), ~0000 ->
// (620000), K15A02B -> 2015 AB2, PLS2040 -> 2040 P-L; otherwise as given.
const char* read_mpc_orbit(const char* text, std::size_t length, MpcLineKind kind, MpcOrbit* orbit);

enum class OrbitShapes { ellipses, any };

// As read_mpc_orbit, but with shapes == any a comet's parabolic or
// hyperbolic orbit (e >= 1) is read too, for the commands that compute
// every orbit: its semi-major axis, mean motion and mean anomaly are then
// 0, and its perihelion time, distance and eccentricity are the orbit.
const char* read_mpc_orbit_of_shape(const char* text, std::size_t length, MpcLineKind kind,
                                    OrbitShapes shapes, MpcOrbit* orbit);

} // namespace orbpos
