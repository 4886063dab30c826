// The numbers of a catalogue line's columns, read fast where that is exact.
#pragma once

#include <cstddef>

namespace orbpos {

// The text [begin, end) as a finite double, all of it, exactly as
// parse_finite reads it (the same value, the same refusals).  A plain
// decimal of at most 15 digits (an optional minus, digits, a point,
// digits: every number of a Minor Planet Center orbit line) is the
// integer of its digits divided by a power of ten, both exact doubles, so
// the one division rounds it correctly; anything else goes to
// parse_finite.
//   value  written only on success
// Returns false if the text is not a finite number.
bool read_column_decimal(const char* begin, const char* end, double* value);

// Columns first..last (1-based) of a line, read where they hold the
// format's own fixed layout: blanks, perhaps a minus, digits, the point in
// column point and digits up to column last.  The value is then the one
// read_column_decimal gives for the trimmed columns, bit for bit, read
// without looking for the field's ends.  Any other text (a blank field, a
// point elsewhere, an exponent, a blank after the digits) returns false,
// and the caller reads the columns the general way.
//   line   holds last bytes at least; first < point < last, last - first < 15;
//          where last < 8 or the fraction has no digit or more than 8, returns
//          false
//   value  written only on success
bool read_fixed_column(const char* line, std::size_t first, std::size_t point, std::size_t last,
                       double* value);

} // namespace orbpos
