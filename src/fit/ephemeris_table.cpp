#include "fit/ephemeris_table.hpp"

#include "base/text_line.hpp"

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

// "JD x y z", nothing after.
bool read_plain_row(const char* text, const char* end, EphemerisRow* row) {
    double* const values[4] = {&row->julian_day, &row->xyz_au[0], &row->xyz_au[1], &row->xyz_au[2]};
    for (double* value : values) {
        if (!take_number(&text, end, value)) {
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

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

std::string read_ephemeris_table(std::FILE* input, std::vector<EphemerisRow>* rows) {
    // The lines first: a Horizons table is known by its $$SOE, which may come
    // after any amount of header text.
    std::vector<std::string> lines;
    char line[longest_line];
    std::size_t length = 0;
    for (;;) {
        const TextLine got = read_text_line(input, line, sizeof line, &length);
        if (got == TextLine::end) {
            break;
        }
        const long number = static_cast<long>(lines.size()) + 1;
        if (got == TextLine::too_long) {
            return at_line(number, "the line is too long");
        }
        if (got == TextLine::nul_byte) {
            return at_line(number, "a NUL byte: not a text line");
        }
        while (length > 0 && line[length - 1] == '\r') {
            line[--length] = '\0';
        }
        lines.emplace_back(line, length);
    }
    if (std::ferror(input) != 0) {
        return "a read error";
    }
    bool horizons = false;
    for (const std::string& text : lines) {
        horizons =
            horizons || starts_with(skip_blanks(text.data(), text.data() + text.size()), "$$SOE");
    }
    bool in_records = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char* const end = lines[i].data() + lines[i].size();
        const char* const text = skip_blanks(lines[i].data(), end);
        const long number = static_cast<long>(i) + 1;
        EphemerisRow row = {};
        if (horizons) {
            if (starts_with(text, "$$SOE") || starts_with(text, "$$EOE")) {
                in_records = starts_with(text, "$$SOE");
                continue;
            }
            if (!in_records) {
                continue;
            }
            if (!read_horizons_row(text, end, &row)) {
                return at_line(number, "not a Horizons vector record: JD, date, X, Y, Z, ...");
            }
        } else {
            if (text == end || *text == '#') {
                continue;
            }
            if (!read_plain_row(text, end, &row)) {
                return at_line(number, "not a row of four finite numbers: JD x y z");
            }
        }
        rows->push_back(row);
    }
    return {};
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
