// orbpos-table's rows: the header line and one row per date, as text.
#pragma once

#include "orbit/position.hpp"

#include <cstddef>

namespace orbpos {

// The longest row: five numbers of at most 24 bytes and their separators.
inline constexpr std::size_t table_row_bytes_max = std::size_t{5} * 25;

// Writes the header line, naming the columns, at text; returns its bytes.
std::size_t put_table_header(char* text);

// Writes one row at text: the Julian Day and L, lambda, beta, R,
// tab-separated, at most table_row_bytes_max bytes; returns its bytes.  In
// the default form each number is the shortest text that reads back as the
// same double; `exponent` gives every column in orbpos's "%23.16E".
std::size_t put_table_row(bool exponent, double julian_day, const HelioPosition& position,
                          char* text);

} // namespace orbpos
