// The numbers of a catalogue line's columns, read fast where that is exact.
#pragma once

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

} // namespace orbpos
