// The text of a fitted element file: its comment lines and its values.
#pragma once

#include "fit/element_fit.hpp"
#include "fit/ephemeris_table.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace orbpos {

// The longest comment line of a fitted file, bytes, its "# " and line feed
// included: room for a table path of PATH_MAX bytes and its words.
inline constexpr std::size_t fitted_comment_line_size = 8192;

// The most a -c comment may hold, bytes, so that its line fits.
inline constexpr std::size_t longest_fit_comment = fitted_comment_line_size - 3;

// What the file says besides the fit.
struct FitSource {
    const char* table;   // the table's path as given; its control bytes show as '?'
    const char* comment; // one more comment line, or nullptr
    int degree;          // of every element's polynomial
};

// Writes the fitted file's text into *text: the source, the comment, the
// span and its "# valid FROM TO fitted" line (the first and last rows'
// Julian Days, shortest form), the degree, the residuals, what was held,
// then the 25 values.  Returns an empty string, or the reason when a
// comment line does not fit fitted_comment_line_size (nothing is then cut).
std::string fitted_text(const FitSource& source, const std::vector<EphemerisRow>& rows,
                        const ElementFit& fit, std::string* text);

} // namespace orbpos
