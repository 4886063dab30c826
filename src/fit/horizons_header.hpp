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
    std::string centre_site;       // "Center-site name: BODY CENTER"
    std::string centre_geodetic; // "Center geodetic : 0.0, 0.0, 0.0 {E-lon(deg),Lat(deg),Alt(km)}"
    std::string units;           // "Output units    : AU-D"
    std::string output_type;     // "Output type     : GEOMETRIC cartesian states"
    std::string contradicted;    // the first of these keys given twice with two values
    // The first words of the header that name the dates' time scale as
    // another than TDB's: "JDUT", "Calendar Date (UT)" or a "Start time" or
    // "Stop  time" line ending in "UT".
    std::string other_time_scale;
};

// Notes the value of one header line in *header when the line is one of
// those above ("Key : value"), or when it names the dates' time scale (the
// column line "JDTDB, Calendar Date (TDB), X, Y, Z, ..." or the text form's
// "JDTDB"); any other line is left alone.  A key given again with another
// value is noted as contradicted.
//   text, end  the line, without its line feed
void note_header_line(const char* text, const char* end, HorizonsHeader* header);

// The time scale a date names, "A.D. 2026-Jan-01 00:00:00.0000 TDB" ->
// "TDB": the capitals of its last word, before a zone's offset
// ("UT+12:00"); empty where the last word is no such name.
//   text, end  the date's text
std::string time_scale_of_date(const char* text, const char* end);

// Whether a time scale's name, as a Horizons table writes it after a date
// or in its column line, is that of the element files' dates: TDB, TT
// (under 2 ms from it), or CT, the name older tables give TDB.
bool element_time_scale(const std::string& name);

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
// Sun's centre (a "Center-site name" other than BODY CENTER, or a "Center
// geodetic" off 0, 0, 0, is a site on it), the dates TDB where the header
// names their scale, the units AU-D, KM-S or KM-D, the positions geometric.
// Returns an empty string with *meaning set, or the reason the table is
// refused.
std::string row_meaning(const HorizonsHeader& header, RowMeaning* meaning);

} // namespace orbpos
