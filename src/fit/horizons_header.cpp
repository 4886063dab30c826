/*
 * Turns the header lines of a vector table into the two facts needed to read its rows: whether
 * they lie in the equator's plane, and how many of their units make one au. note_header_line takes
 * one line at a time and gathers values without judging them. row_meaning must come after the last
 * of these calls, and accepts or refuses the table from what was gathered.
 */
#include "fit/horizons_header.hpp"

#include "base/constants.hpp"

#include <cstring>
#include <utility>

namespace orbpos {
namespace {

// The astronomical unit, km (IAU 2012).

// The header's own words for the two planes and the Sun.
constexpr const char* ecliptic_frame = "Ecliptic of J2000.0";
constexpr const char* equator_frame = "ICRF";
// This frame alone does not settle the plane, so plane_of accepts it only together with one of the
// two system names below.
constexpr const char* older_frame = "ICRF/J2000.0";
constexpr const char* ecliptic_system = "Ecliptic and Mean Equinox of Reference Epoch";
constexpr const char* equator_system = "Earth Mean Equator and Equinox of Reference Epoch";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed(const char* begin, const char* end) {
    while (begin < end && is_blank(*begin)) {
        ++begin;
    }
    while (end > begin && is_blank(end[-1])) {
        --end;
    }
    return {begin, end};
}

// A value of the file shown in a message: control bytes as '?'.
std::string shown(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// "Sun (10)   {source: DE441}" -> "Sun": the name before its number and source.
std::string centre_name(const std::string& value) {
    std::string name = value.substr(0, value.find('{'));
    name = trimmed(name.data(), name.data() + name.size());
    // The last " (" is taken, so a name with brackets of its own loses only its number. back() is
    // reached only when one was found, hence not on an empty string.
    const std::size_t number = name.rfind(" (");
    if (number != std::string::npos && name.back() == ')') {
        name.resize(number);
    }
    return trimmed(name.data(), name.data() + name.size());
}

// The plane, from the coordinate system where the header gives one.
// Returns false where the header names none or two that disagree.
bool plane_of(const HorizonsHeader& header, bool* equatorial) {
    const std::string& frame = header.reference_frame;
    const std::string& system = header.coordinate_system;
    if (system.empty()) {
        *equatorial = frame == equator_frame;
        return frame == equator_frame || frame == ecliptic_frame;
    }
    // The system settles the plane, but the frame must still fit it: this system with the frame
    // "ICRF" is refused.
    if (system == ecliptic_system) {
        *equatorial = false;
        return frame == older_frame || frame == ecliptic_frame;
    }
    if (system == equator_system) {
        *equatorial = true;
        return frame == older_frame || frame == equator_frame;
    }
    return false;
}

std::string refused(const char* what, const std::string& said) {
    std::string reason = std::string("the header does not say the table's ") + what;
    if (!said.empty()) {
        reason += "; it says \"" + shown(said) + "\"";
    }
    return reason;
}

} // namespace

void note_header_line(const char* text, const char* end, HorizonsHeader* header) {
    // Cuts at the first colon, so later ones stay in the value, as in "Sun (10)   {source:
    // DE441}".
    const char* colon = static_cast<const char*>(std::memchr(text, ':', end - text));
    if (colon == nullptr) {
        return;
    }
    const std::string key = trimmed(text, colon);
    // The two arrays run in parallel: values[i] receives the value of keys[i], so a new key needs
    // an entry at the same place in both.
    std::string* const values[] = {&header->reference_frame, &header->coordinate_system,
                                   &header->centre, &header->units, &header->output_type};
    const char* const keys[] = {"Reference frame", "Coordinate systm", "Center body name",
                                "Output units", "Output type"};
    for (std::size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        if (key != keys[i]) {
            continue;
        }
        std::string value = trimmed(colon + 1, end);
        // Repeating a key with the same value is accepted, and an earlier empty value counts as
        // absent. After "AU-D" and then "KM-S", units holds "KM-S" and contradicted holds "Output
        // units"; later conflicts leave that first key in place.
        if (!values[i]->empty() && *values[i] != value && header->contradicted.empty()) {
            header->contradicted = keys[i];
        }
        *values[i] = std::move(value);
    }
}

std::string row_meaning(const HorizonsHeader& header, RowMeaning* meaning) {
    // rfind at position 0 tests for a prefix, so "GEOMETRIC cartesian states" passes. A header
    // without this line passes as well.
    if (!header.output_type.empty() && header.output_type.rfind("GEOMETRIC", 0) != 0) {
        return "the positions are not geometric (Output type : " + shown(header.output_type) +
               "); ask for geometric states";
    }
    if (!header.contradicted.empty()) {
        // Which of two lines the table's rows follow cannot be told.
        return "the header gives two different \"" + header.contradicted + "\" lines";
    }
    if (!plane_of(header, &meaning->equatorial)) {
        std::string said = header.reference_frame;
        if (!header.coordinate_system.empty()) {
            said += ", " + header.coordinate_system;
        }
        return refused("plane (Reference frame : Ecliptic of J2000.0 or ICRF, or ICRF/J2000.0 "
                       "with its Coordinate systm)",
                       said);
    }
    const std::string centre = centre_name(header.centre);
    if (centre.empty()) {
        return refused("centre (Center body name: Sun)", {});
    }
    if (centre != "Sun") {
        return "centred on " + shown(centre) + "; ask for a Sun-centred (@10) table";
    }
    const std::string units = header.units.substr(0, header.units.find_first_of(", \t"));
    if (units != "AU-D" && units != "KM-S" && units != "KM-D") {
        return refused("units (Output units : AU-D, KM-S or KM-D)", header.units);
    }
    // KM-S and KM-D share one divisor because their time units affect velocities, not lengths.
    meaning->units_per_au = units == "AU-D" ? 1.0 : km_per_au;
    return {};
}

} // namespace orbpos
