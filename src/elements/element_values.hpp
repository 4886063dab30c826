// The values of an element set in the form an element file holds them.
#pragma once

#include "elements/element_set.hpp"

#include <cstddef>

namespace orbpos {

// Bytes that always hold the text below: seven comment lines and 25
// values of at most 24 characters each.
inline constexpr std::size_t element_values_text_size = 1024;

// Writes the epoch and the six elements' four coefficients, in the order
// the reader takes them, each group under a comment line that names it and
// its unit, one value a line with the fewest digits that read back as the
// same double.  Writes into text[0..element_values_text_size) and returns
// the number of bytes written (no terminator).
std::size_t element_values_text(const ElementSet& elements, char* text);

} // namespace orbpos
