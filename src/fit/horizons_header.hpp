// What the header of a Horizons vector table says its rows hold: the
// plane, the centre, the units and the kind of position.
#pragma once

#include <string>

namespace orbpos {

// The values of the header lines that decide what a row means, as the
// lines give them (blanks around them dropped); empty where the line is
// absent.
struct HorizonsHeader {
    std::string reference_frame;   // "Reference frame : ICRF"
    std::string coordinate_system; // "Coordinate systm: Ecliptic and Mean Equinox of ..."
    std::string centre;            // "Center body name: Sun (10)   {source: DE441}"
    std::string units;             // "Output units    : AU-D"
    std::string output_type;       // "Output type     : GEOMETRIC cartesian states"
    std::string contradicted;      // the first of these keys given twice with two values
};

// Notes the value of one header line in *header when the line is one of
// those above ("Key : value"); any other line is left alone.  A key given
// again with another value is noted as contradicted.
//   text, end  the line, without its line feed
void note_header_line(const char* text, const char* end, HorizonsHeader* header);

// How a row becomes heliocentric, in the mean ecliptic and equinox of
// J2000, in au.
struct RowMeaning {
    bool equatorial;     // the rows are in the mean equator of J2000 (ICRF)
    double units_per_au; // 1 for au rows, 149597870.7 for km rows
};

// Decides from the header what its rows mean.  The plane comes from a
// "Coordinate systm" line where there is one (older tables name their
// frame "ICRF/J2000.0" whichever the plane), else from the frame: "ICRF" is
// the equator, "Ecliptic of J2000.0" the ecliptic.  The centre must be the
// Sun, the units AU-D, KM-S or KM-D, the positions geometric.
// Returns an empty string with *meaning set, or the reason the table is
// refused.
std::string row_meaning(const HorizonsHeader& header, RowMeaning* meaning);

} // namespace orbpos
