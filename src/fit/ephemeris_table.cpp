#include "fit/ephemeris_table.hpp"

#include "base/named_input.hpp"
#include "fit/horizons_header.hpp"

#include <erfa.h>
#include <erfam.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace orbpos {
namespace {

constexpr std::size_t longest_line = 4096;

const char* skip_blanks(const char* text, const char* end) {
    while (text < end && (*text == ' ' || *text == '\t')) {
        ++text;
    }
    return text;
}

// A finite number at *text, which then moves past it.
bool take_number(const char** text, const char* end, double* value) {
    *text = skip_blanks(*text, end);
    const auto parsed = std::from_chars(*text, end, *value);
    if (parsed.ec != std::errc{} || !std::isfinite(*value)) {
        return false;
    }
    *text = parsed.ptr;
    return true;
}

std::string at_line(long line, const char* reason) {
    return "line " + std::to_string(line) + ": " + reason;
}

// "JD x y z", separated by blanks (so "1.2.3" is no two numbers), nothing
// after.
bool read_plain_row(const char* text, const char* end, EphemerisRow* row) {
    double* const values[4] = {&row->julian_day, &row->xyz_au[0], &row->xyz_au[1], &row->xyz_au[2]};
    for (double* value : values) {
        if (!take_number(&text, end, value) || (text < end && skip_blanks(text, end) == text)) {
            return false;
        }
    }
    return skip_blanks(text, end) == end;
}

// "JD, calendar date, X, Y, Z, ..." of a Horizons CSV vector table.
bool read_horizons_row(const char* text, const char* end, EphemerisRow* row) {
    if (!take_number(&text, end, &row->julian_day)) {
        return false;
    }
    for (int field = 0; field < 2; ++field) { // past the JD's comma and the date's
        text =
            static_cast<const char*>(std::memchr(text, ',', static_cast<std::size_t>(end - text)));
        if (text == nullptr) {
            return false;
        }
        ++text;
    }
    for (int i = 0; i < 3; ++i) {
        if (!take_number(&text, end, &row->xyz_au[i])) {
            return false;
        }
        text = skip_blanks(text, end);
        if (text < end && *text != ',') {
            return false;
        }
        text += text < end ? 1 : 0;
    }
    return true;
}

bool starts_with(const char* text, const char* end, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return static_cast<std::size_t>(end - text) >= length && std::memcmp(text, prefix, length) == 0;
}

// "LABEL = number" at *text, blanks allowed around the '=', *text moved past it.
bool take_labelled(const char** text, const char* end, const char* label, double* value) {
    *text = skip_blanks(*text, end);
    if (!starts_with(*text, end, label)) {
        return false;
    }
    *text = skip_blanks(*text + std::strlen(label), end);
    if (*text == end || **text != '=') {
        return false;
    }
    ++*text;
    return take_number(text, end, value);
}

// "JD = A.D. 2026-Jan-01 00:00:00.0000 TDB", the date line of a text-form record.
bool read_date_line(const char* text, const char* end, double* julian_day) {
    if (!take_number(&text, end, julian_day)) {
        return false;
    }
    text = skip_blanks(text, end);
    return text < end && *text == '=';
}

// "X = x Y = y Z = z", nothing after: the position line of a text-form record.
bool read_position_line(const char* text, const char* end, double xyz[3]) {
    const char* const labels[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        if (!take_labelled(&text, end, labels[i], &xyz[i])) {
            return false;
        }
    }
    return skip_blanks(text, end) == end;
}

// "VX= ..", "LT= ..": a line of other quantities of a text-form record.
bool is_other_quantities(const char* text, const char* end) {
    const char* name = text;
    while (name < end && ((*name >= 'A' && *name <= 'Z') || (*name >= 'a' && *name <= 'z'))) {
        ++name;
    }
    name = skip_blanks(name, end);
    return name > text && name < end && *name == '=';
}

// Where in the input the reader is.
enum class Part {
    start,   // before the first line that is not blank or a comment
    plain,   // a plain table
    header,  // the header of a Horizons table, before its $$SOE
    records, // between $$SOE and $$EOE
    footer,  // after $$EOE
};

struct TableReader {
    std::vector<EphemerisRow>* rows;
    Part part = Part::start;
    long first_header_line = 0; // the first line that is not a plain row
    HorizonsHeader header;
    double to_ecliptic[3][3] = {}; // the rotation of the rows, when equatorial
    RowMeaning meaning = {};
    double record_jd = 0;         // the date of the last text-form record...
    long record_line = 0;         // ...and its date line's number, 0 outside such a record
    bool record_position = false; // that record's X, Y, Z line has been read
};

void add_horizons_row(TableReader& r, double julian_day, const double xyz[3]) {
    EphemerisRow row = {julian_day, {}};
    double scaled[3];
    for (int i = 0; i < 3; ++i) {
        scaled[i] = xyz[i] / r.meaning.units_per_au;
    }
    if (r.meaning.equatorial) {
        eraRxp(r.to_ecliptic, scaled, row.xyz_au);
    } else {
        std::memcpy(row.xyz_au, scaled, sizeof scaled);
    }
    r.rows->push_back(row);
}

constexpr const char* not_a_record =
    "not a Horizons vector record: JD, date, X, Y, Z, ... or JD = date, then X = .. Y = .. Z = ..";

std::string take_record_line(TableReader& r, const char* text, const char* end, long number) {
    double xyz[3];
    if (r.record_line != 0 && !r.record_position) {
        if (!read_position_line(text, end, xyz)) {
            return at_line(number, not_a_record);
        }
        add_horizons_row(r, r.record_jd, xyz);
        r.record_position = true;
        return {};
    }
    EphemerisRow row = {};
    if (read_horizons_row(text, end, &row)) {
        add_horizons_row(r, row.julian_day, row.xyz_au);
        r.record_line = 0;
        return {};
    }
    if (read_date_line(text, end, &r.record_jd)) {
        const std::string scale = time_scale_of_date(text, end);
        if (!scale.empty() && !element_time_scale(scale)) {
            return at_line(number,
                           ("the date is not TDB (" + scale + "); ask for TDB dates").c_str());
        }
        r.record_line = number;
        r.record_position = false;
        return {};
    }
    if (r.record_line != 0 && is_other_quantities(text, end)) {
        return {};
    }
    return at_line(number, not_a_record);
}

std::string take_marker(TableReader& r, bool start_of_records, long number) {
    if (r.part == Part::plain) {
        return at_line(number, "not a row of four finite numbers: JD x y z");
    }
    if (start_of_records) {
        if (r.part == Part::records) {
            return at_line(number, "a second $$SOE before $$EOE");
        }
        if (r.part == Part::footer) {
            // The header of a second table is not read: its rows would take the first one's.
            return at_line(number, "a second $$SOE after $$EOE");
        }
        r.part = Part::records;
        return row_meaning(r.header, &r.meaning);
    }
    if (r.part != Part::records) {
        return at_line(number, "$$EOE without its $$SOE");
    }
    if (r.record_line != 0 && !r.record_position) {
        return at_line(r.record_line, "a record without its X, Y, Z line");
    }
    r.record_line = 0;
    r.part = Part::footer;
    return {};
}

std::string take_line(TableReader& r, const char* text, const char* end, long number) {
    text = skip_blanks(text, end);
    const bool soe = starts_with(text, end, "$$SOE");
    if (soe || starts_with(text, end, "$$EOE")) {
        return take_marker(r, soe, number);
    }
    switch (r.part) {
    case Part::start:
    case Part::plain: {
        if (text == end || *text == '#') {
            return {};
        }
        EphemerisRow row = {};
        if (read_plain_row(text, end, &row)) {
            r.part = Part::plain;
            r.rows->push_back(row);
            return {};
        }
        if (r.part == Part::plain) {
            return at_line(number, "not a row of four finite numbers: JD x y z");
        }
        r.part = Part::header;
        r.first_header_line = number;
        note_header_line(text, end, &r.header);
        return {};
    }
    case Part::header:
        note_header_line(text, end, &r.header);
        return {};
    case Part::records:
        return take_record_line(r, text, end, number);
    case Part::footer:
        return {};
    }
    return {};
}

std::string end_of_table(const TableReader& r) {
    if (r.part == Part::header) {
        // Without $$SOE it is no Horizons table: its first odd line is the fault.
        return at_line(r.first_header_line, "not a row of four finite numbers: JD x y z");
    }
    if (r.part == Part::records) {
        return "the records end without $$EOE: the table is cut short";
    }
    return {};
}

} // namespace

void equator_to_ecliptic(double rotation[3][3]) {
    eraIr(rotation);
    eraRx(eraObl80(ERFA_DJ00, 0.0), rotation);
}

std::string read_ephemeris_table(NamedInput& input, std::vector<EphemerisRow>* rows) {
    TableReader reader;
    reader.rows = rows;
    equator_to_ecliptic(reader.to_ecliptic);
    char line[longest_line];
    std::size_t length = 0;
    for (;;) {
        const InputLine got = read_input_line(input, line, sizeof line, &length);
        if (got == InputLine::end) {
            break;
        }
        if (got == InputLine::failed) {
            return input.failure;
        }
        if (got != InputLine::line) {
            return at_line(input.line_number, input_line_problem(got));
        }
        std::string problem = take_line(reader, line, line + length, input.line_number);
        if (!problem.empty()) {
            return problem;
        }
    }
    return end_of_table(reader);
}

std::string check_table_rows(const std::vector<EphemerisRow>& rows) {
    if (rows.size() < 2) {
        return "fewer than two rows";
    }
    const double span = rows.back().julian_day - rows.front().julian_day;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double gap = rows[i].julian_day - rows[i - 1].julian_day;
        if (!(gap > 0)) {
            return "row " + std::to_string(i + 1) + ": the dates are not increasing";
        }
        if (gap > span / 4) {
            return "row " + std::to_string(i + 1) + ": a gap of more than a quarter of the span";
        }
    }
    for (const EphemerisRow& row : rows) {
        const double r = std::hypot(row.xyz_au[0], row.xyz_au[1], row.xyz_au[2]);
        if (!(r > 0)) {
            return "a row at the Sun's centre";
        }
    }
    return {};
}

} // namespace orbpos
