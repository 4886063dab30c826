// The Minor Planet Center's observatory codes: a line of its list, a code
// looked up in the list, and the site that a code's parallax constants give.
#pragma once

#include <cstddef>

namespace orbpos {

// Bytes of a code and of a name, terminator included: the list's columns
// 1-3 and 31-80.
inline constexpr std::size_t observatory_code_bytes = 4;
inline constexpr std::size_t observatory_name_bytes = 51;

// What a code's line says of its site.
enum class ObservatoryKind : unsigned char {
    on_the_earth, // longitude and parallax constants
    geocentre,    // all three 0 (500 Geocentric, 244 and 248, reduced to the geocentre)
    no_site       // blank constants: an observer in space, or roving
};

// One code of the list, as its line gives it.
struct ObservatoryCode {
    char code[observatory_code_bytes];
    char name[observatory_name_bytes]; // trailing blanks dropped
    ObservatoryKind kind;
    double longitude_deg; // east longitude, degrees, [0, 360)
    double rho_cos_phi;   // rho cos phi', Earth equatorial radii
    double rho_sin_phi;   // rho sin phi', Earth equatorial radii (negative south)
};

// Whether text is the form of an observatory code: three characters, a
// digit or capital letter then two digits ("568", "G96").
bool is_observatory_code(const char* text);

// Reads one line of the list in the fixed columns of the Minor Planet
// Center's ObsCodes.html and ObsCodes.txt: the code in columns 1-3, the
// longitude in 4-13, rho cos phi' in 14-21, rho sin phi' in 22-30 and the
// name from 31.
//   line, length  the line without its line feed, bytes
// Returns false for any other line (the header, the html tags, a blank
// line, a line whose numbers do not read or lie out of range: a longitude
// outside [0, 360], a constant beyond 1.1 Earth radii), which the lookup
// skips.
bool read_observatory_line(const char* line, std::size_t length, ObservatoryCode* entry);

// Finds a code in the text of a list: its first line with that code.
//   text, size  the whole list in memory, bytes
//   code        three characters (is_observatory_code)
// Returns false if no line of the list has it.
bool find_observatory_code(const char* text, std::size_t size, const char* code,
                           ObservatoryCode* entry);

// The site of parallax constants in the terrestrial frame, as eraPvtob
// gives a geodetic site at Earth rotation angle 0 and no polar motion: the
// position (a rho cos phi' cos lon, a rho cos phi' sin lon, a rho sin phi'),
// a = 6378.137 km, and the velocity of the Earth's rotation there,
// (-w y, w x, 0), w eraPvtob's rate.
//   longitude_deg           east longitude, degrees
//   rho_cos_phi, rho_sin_phi  the parallax constants, Earth equatorial radii
//   pv_m                    returned: position, m, and velocity, m/s
void parallax_site_terrestrial(double longitude_deg, double rho_cos_phi, double rho_sin_phi,
                               double pv_m[2][3]);

} // namespace orbpos
