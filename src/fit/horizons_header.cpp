/*
 * Gathers from a Horizons table's header the lines that decide what its position rows mean, then
 * turns them into a plane and a divisor to au, or into a reason to refuse the table. The table
 * reader hands header lines to note_header_line, which records values, contradictions and foreign
 * time scales in a HorizonsHeader but refuses nothing itself. At $$SOE the reader calls
 * row_meaning, which judges what has been gathered, so the header lines must all be noted by then.
 * The date lines of text-form records go through the same time scale functions, so header and
 * records are held to one rule.
 */
#include "fit/horizons_header.hpp"

#include "base/constants.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace orbpos {
namespace {

// The astronomical unit, km (IAU 2012).

// The header's own words for the two planes and the Sun.
constexpr const char* ecliptic_frame = "Ecliptic of J2000.0";
constexpr const char* equator_frame = "ICRF";
// Names no plane by itself: plane_of accepts it only together with one of the two coordinate
// systems below.
constexpr const char* older_frame = "ICRF/J2000.0";
constexpr const char* ecliptic_system = "Ecliptic and Mean Equinox of Reference Epoch";
constexpr const char* equator_system = "Earth Mean Equator and Equinox of Reference Epoch";
constexpr const char* body_centre_site = "BODY CENTER";
constexpr const char* calendar_label = "Calendar Date (";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

const char* skip_blanks_of(const char* text, const char* end) {
    while (text < end && is_blank(*text)) {
        ++text;
    }
    return text;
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
    // The cast matters where char is signed: bytes from 0x80 up would be negative, compare below
    // 0x20 and turn UTF-8 text into '?'.
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

bool is_capital(char c) {
    return c >= 'A' && c <= 'Z';
}

// The capitals at text, as many as there are.
std::string capitals_at(const char* text, const char* end) {
    const char* after = text;
    while (after < end && is_capital(*after)) {
        ++after;
    }
    return {text, after};
}

// Keeps the first foreign scale found, with the words that named it, for row_meaning's message. An
// empty scale means that none was read, and is no objection.
void note_other_scale(const std::string& scale, std::string said, HorizonsHeader* header) {
    if (!scale.empty() && !element_time_scale(scale) && header->other_time_scale.empty()) {
        header->other_time_scale = std::move(said);
    }
}

// The column line of a table, "JDUT, Calendar Date (UT), X, Y, Z, ..."
// (CSV) or "JDUT" (text form): where it names another scale than TDB's.
void note_column_line(const char* text, const char* end, HorizonsHeader* header) {
    if (end - text > 2 && text[0] == 'J' && text[1] == 'D') {
        const std::string scale = capitals_at(text + 2, end);
        const char* after = text + 2 + scale.size();
        // The capitals must end the column's name, so "JDUT," gives the scale "UT" while a word
        // such as "JDUTx" is passed over. "JDTDB" gets this far too, but note_other_scale accepts
        // its scale.
        if (after == end || *after == ',' || is_blank(*after)) {
            note_other_scale(scale, "JD" + scale, header);
        }
    }
    const std::size_t label_length = std::strlen(calendar_label);
    // The strict comparison leaves at least one byte after the label, and keeps memcmp within the
    // line. The search ends at the first label, whether or not a scale in closed brackets follows
    // it.
    for (const char* at = text; end - at > static_cast<std::ptrdiff_t>(label_length); ++at) {
        if (std::memcmp(at, calendar_label, label_length) != 0) {
            continue;
        }
        const std::string scale = capitals_at(at + label_length, end);
        const char* after = at + label_length + scale.size();
        if (after < end && *after == ')') {
            note_other_scale(scale, std::string(at, after + 1), header);
        }
        return;
    }
}

// Whether a "Center geodetic" value, "0.0, 0.0, 0.0  {E-lon(deg),...}",
// puts the site at a longitude, latitude or height other than 0: where it
// cannot be read, the site's name decides alone.
bool geodetic_off_centre(const std::string& value) {
    const char* text = value.data();
    // Without a '{', find returns npos and min falls back to the whole value.
    const char* end = text + std::min(value.find('{'), value.size());
    for (int i = 0; i < 3; ++i) {
        text = skip_blanks_of(text, end);
        double number = 0;
        const auto read = std::from_chars(text, end, number);
        if (read.ec != std::errc{} || !std::isfinite(number)) {
            return false;
        }
        // One nonzero number settles it, even if the numbers after it cannot be read.
        if (number != 0) {
            return true;
        }
        text = skip_blanks_of(read.ptr, end);
        // A comma is required after the first two numbers only; whatever follows the third is not
        // looked at.
        if (i < 2 && (text == end || *text++ != ',')) {
            return false;
        }
    }
    return false;
}

// "Sun (10)   {source: DE441}" -> "Sun": the name before its number and source.
std::string centre_name(const std::string& value) {
    std::string name = value.substr(0, value.find('{'));
    name = trimmed(name.data(), name.data() + name.size());
    // The last " (" is taken, and only when the name ends in ')': "Sun (10)" is cut at index 3 to
    // "Sun". A found " (" also means that name is not empty, which back() needs.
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
    // Without a coordinate system the frame must settle the plane alone, so "ICRF/J2000.0" is
    // refused here.
    if (system.empty()) {
        *equatorial = frame == equator_frame;
        return frame == equator_frame || frame == ecliptic_frame;
    }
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

// Takes the last word of the date: "2026-Jan-01 00:00:00.0000 TDB" gives "TDB", and "UT+02:00"
// gives "UT". A date that ends in its time of day gives an empty string, which callers take as no
// scale named.
std::string time_scale_of_date(const char* text, const char* end) {
    while (end > text && is_blank(end[-1])) {
        --end;
    }
    const char* word = end;
    while (word > text && !is_blank(word[-1])) {
        --word;
    }
    std::string scale = capitals_at(word, end);
    const char* after = word + scale.size();
    return after == end || *after == '+' || *after == '-' ? scale : std::string();
}

// TT passes beside TDB because the two stay within about 2 ms of each other.
bool element_time_scale(const std::string& name) {
    return name == "TDB" || name == "TT" || name == "CT";
}

void note_header_line(const char* text, const char* end, HorizonsHeader* header) {
    // The first colon divides key from value, so the colons of a time of day stay in the value. A
    // line without one can still be a column line.
    const char* colon = static_cast<const char*>(std::memchr(text, ':', end - text));
    if (colon == nullptr) {
        note_column_line(text, end, header);
        return;
    }
    const std::string key = trimmed(text, colon);
    // Keys are compared exactly, inner blanks included: "Stop  time" has two.
    if (key == "Start time" || key == "Stop  time") {
        const std::string value = trimmed(colon + 1, end);
        note_other_scale(time_scale_of_date(value.data(), value.data() + value.size()),
                         key + " : " + value, header);
        return;
    }
    // values and keys are paired by index: an entry added to or moved in one needs the same change
    // in the other.
    std::string* const values[] = {&header->reference_frame, &header->coordinate_system,
                                   &header->centre,          &header->centre_site,
                                   &header->centre_geodetic, &header->units,
                                   &header->output_type};
    const char* const keys[] = {"Reference frame",  "Coordinate systm", "Center body name",
                                "Center-site name", "Center geodetic",  "Output units",
                                "Output type"};
    for (std::size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        if (key != keys[i]) {
            continue;
        }
        std::string value = trimmed(colon + 1, end);
        // A repeated line with the same value is harmless. With a different one the first such key
        // is kept for the message, while the field itself takes the later value.
        if (!values[i]->empty() && *values[i] != value && header->contradicted.empty()) {
            header->contradicted = keys[i];
        }
        *values[i] = std::move(value);
    }
}

// The plane, centre and units must be stated, while the output type, site name and geodetic line
// are judged only where present. On a refusal *meaning may already be partly written, so use it
// only when the returned string is empty.
std::string row_meaning(const HorizonsHeader& header, RowMeaning* meaning) {
    if (!header.output_type.empty() && header.output_type.rfind("GEOMETRIC", 0) != 0) {
        return "the positions are not geometric (Output type : " + shown(header.output_type) +
               "); ask for geometric states";
    }
    if (!header.other_time_scale.empty()) {
        // UT is Delta T (69 s in 2026) from TDB: the rows would be fitted
        // to the wrong dates.
        return "the dates are not TDB (" + shown(header.other_time_scale) + "); ask for TDB dates";
    }
    if (!header.contradicted.empty()) {
        // Which of two lines the table's rows follow cannot be told.
        return "the header gives two different \"" + header.contradicted + "\" lines";
    }
    // This follows the contradiction check, since the fields hold only the last value given for
    // each key.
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
    // A site on the Sun's surface is 0.0047 au from its centre.
    if (!header.centre_site.empty() && header.centre_site != body_centre_site) {
        return "centred on a site of the Sun (Center-site name: " + shown(header.centre_site) +
               "), not its centre; ask for the body centre (@10)";
    }
    // Checked besides the site's name, so an offset site is caught even where the name is absent
    // or reads as the body centre.
    if (geodetic_off_centre(header.centre_geodetic)) {
        return "centred on a site of the Sun (Center geodetic : " + shown(header.centre_geodetic) +
               "), not its centre; ask for the body centre (@10)";
    }
    // Cuts at the first comma or blank, so "KM-S, deg" is judged as "KM-S".
    const std::string units = header.units.substr(0, header.units.find_first_of(", \t"));
    if (units != "AU-D" && units != "KM-S" && units != "KM-D") {
        return refused("units (Output units : AU-D, KM-S or KM-D)", header.units);
    }
    // The reader divides X, Y and Z by this. The time part of the unit concerns velocities alone,
    // which are not read, so KM-S and KM-D share one divisor.
    meaning->units_per_au = units == "AU-D" ? 1.0 : km_per_au;
    return {};
}

} // namespace orbpos
