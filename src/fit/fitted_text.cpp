/*
 * Builds the text of a fitted element file in one string: comment lines first, then the element
 * values. The line helpers check a line's size before appending it, so it goes in whole or not at
 * all. fitted_text runs them in file order and stops at the first refusal, returning the reason.
 * Of the rows it uses only their count and the first and last dates.
 */
#include "fit/fitted_text.hpp"

#include "elements/element_values.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

// The buffer of one line and its terminating NUL.
constexpr std::size_t line_buffer_size = fitted_comment_line_size + 1;

// A line that snprintf wrote into line[line_buffer_size], appended whole, or
// refused when it was cut short.
bool put_line(std::string* text, const char* line, int length) {
    // snprintf returns the length the whole line needs, not what it stored: 8192 fits with its
    // NUL, while 8193 means a lost byte. A negative result is an encoding error.
    if (length < 0 || static_cast<std::size_t>(length) >= line_buffer_size) {
        return false;
    }
    text->append(line, static_cast<std::size_t>(length));
    return true;
}

// A path or comment shown in a comment line: a control byte as '?', for a
// line feed would start a value line and byte 1A end the text for orbpos.
bool put_visible_line(std::string* text, const char* prefix, const char* bytes) {
    const std::size_t prefix_length = std::strlen(prefix);
    const std::size_t length = std::strlen(bytes);
    // The 1 is the line feed. With the prefix "# " a comment of 8189 bytes gives 2 + 8189 + 1 =
    // 8192 and passes, which is where longest_fit_comment comes from.
    if (prefix_length + length + 1 > fitted_comment_line_size) {
        return false;
    }
    text->append(prefix);
    for (std::size_t i = 0; i < length; ++i) {
        // The unsigned copy keeps bytes from 0x80 up, as in UTF-8 text, out of the control range;
        // as signed chars they would be negative and turn into '?'.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text->push_back(byte < 0x20 || byte == 0x7F ? '?' : bytes[i]);
    }
    text->push_back('\n');
    return true;
}

// "# valid FROM TO fitted", each Julian Day in the shortest form that reads back.
bool put_valid_line(std::string* text, double from_jd, double to_jd) {
    char line[96] = "# valid ";
    char* at = line + std::strlen(line);
    char* const end = line + sizeof line;
    for (const double jd : {from_jd, to_jd}) {
        // to_chars writes no NUL, so the end pointer is carried along. Days 2460310.5 and
        // 2460676.5 give "# valid 2460310.5 2460676.5 fitted".
        const std::to_chars_result written = std::to_chars(at, end, jd);
        if (written.ec != std::errc{} || end - written.ptr < 2) {
            return false;
        }
        at = written.ptr;
        *at++ = ' ';
    }
    constexpr const char word[] = "fitted\n";
    if (static_cast<std::size_t>(end - at) < sizeof word - 1) {
        return false;
    }
    text->append(line, static_cast<std::size_t>(at - line));
    text->append(word, sizeof word - 1);
    return true;
}

// Needs at least one row, since front() and back() are undefined on an empty vector. The && chain
// stops at the first refused line.
bool put_summary(std::string* text, const FitSource& source, const std::vector<EphemerisRow>& rows,
                 const FitResiduals& r) {
    char line[line_buffer_size];
    // One buffer serves the snprintf lines in turn: each is copied into the text before the next
    // overwrites it. The dates here are rounded to a tenth of a day for reading; put_valid_line
    // gives them in full.
    return put_line(
               text, line,
               std::snprintf(line, sizeof line,
                             "# Span: JD %.1f to %.1f, %zu rows; valid only within the span.\n",
                             rows.front().julian_day, rows.back().julian_day, rows.size())) &&
           put_valid_line(text, rows.front().julian_day, rows.back().julian_day) &&
           put_line(text, line,
                    std::snprintf(line, sizeof line,
                                  "# Degree %d in each element; frame: mean ecliptic and "
                                  "equinox of J2000.\n",
                                  source.degree)) &&
           put_line(text, line,
                    std::snprintf(line, sizeof line,
                                  "# Residuals over the rows, max (rms): longitude x "
                                  "cos(latitude) %.3f\" (%.3f\"), latitude %.3f\" (%.3f\"), R "
                                  "%.0f km (%.0f km).\n",
                                  r.longitude_max_arcsec, r.longitude_rms_arcsec,
                                  r.latitude_max_arcsec, r.latitude_rms_arcsec, r.radius_max_km,
                                  r.radius_rms_km));
}

// What the fit held or where it ended, in the file's words.
void put_fit_notes(std::string* text, const ElementFit& fit) {
    if (fit.node_held) {
        text->append(
            "# The inclination is below 0.01 degrees, where the table cannot tell how the node\n"
            "# moves: the node is held at a constant value, its rates at 0.\n");
    }
    if (fit.perihelion_held) {
        text->append(
            "# The eccentricity is below 0.001, where the table cannot tell the perihelion:\n"
            "# it is held at its osculating value at the middle row, its rates at 0.\n");
    }
    if (fit.stalled) {
        char line[line_buffer_size];
        const int length = std::snprintf(line, sizeof line,
                                         "# The fit ended where %d steps gained less than %g%% of "
                                         "the residual: over a\n# short span the highest terms "
                                         "lie along a flat valley of near-equal\n# solutions, "
                                         "which the solver would follow for thousands of steps.\n",
                                         stall_window_steps, stall_fraction * 100);
        (void)put_line(text, line, length); // constants only: it fits
    }
}

} // namespace

// After a refusal *text still holds the lines added so far, so it is usable only when the returned
// string is empty.
std::string fitted_text(const FitSource& source, const std::vector<EphemerisRow>& rows,
                        const ElementFit& fit, std::string* text) {
    text->clear();
    if (!put_visible_line(text, "# Elements fitted by orbpos-fit to the positions of ",
                          source.table)) {
        return "the table's name does not fit a comment line of the file";
    }
    if (source.comment != nullptr && !put_visible_line(text, "# ", source.comment)) {
        return "the comment does not fit a comment line of the file";
    }
    if (!put_summary(text, source, rows, fit.residuals)) {
        return "the span and residuals do not fit a comment line of the file";
    }
    put_fit_notes(text, fit);
    char values[element_values_text_size];
    // The call fills values and returns its length before append reads the buffer.
    text->append(values, element_values_text(fit.elements, values));
    return {};
}

} // namespace orbpos
