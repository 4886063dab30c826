// A whole text as one finite number, for the companion commands' arguments
// and fields (orbpos's own arguments keep their leading-number rule).
#pragma once

namespace orbpos {

// Reads [begin, end) as a decimal or exponent number, correctly rounded:
// all of it, with no blanks or sign '+', and finite.  Sets *value only when
// it returns true.
bool parse_finite(const char* begin, const char* end, double* value);

} // namespace orbpos
