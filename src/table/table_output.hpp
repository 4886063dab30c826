// orbpos-table's standard output: rows formatted into one large block and
// written with write(2), so memory does not depend on the number of rows.
#pragma once

#include "base/write_whole.hpp"
#include "orbit/position.hpp"

#include <cstddef>

namespace orbpos {

// Bytes gathered before they are written.
inline constexpr std::size_t table_block_bytes = 1 << 20;

// The longest row: five numbers of at most 24 bytes and their separators.
inline constexpr std::size_t table_row_bytes_max = std::size_t{5} * 25;

struct TableOutput {
    bool exponent; // every column in orbpos's "%23.16E" instead of the shortest form
    std::size_t used;
    int error; // errno of a failed write
    char block[table_block_bytes];
};

// The header line, naming the columns.
void table_add_header(TableOutput& out);

// One row: the Julian Day and L, lambda, beta, R, tab-separated.  In the
// default form each number is the shortest text that reads back as the same
// double.  Writes the block out first if it could not hold another row.
WriteResult table_add_row(TableOutput& out, double julian_day, const HelioPosition& position);

// Writes out what is gathered.  An interrupted write that a break has
// caused ends the writing (interrupted); a closed pipe is broken_pipe.
WriteResult table_flush(TableOutput& out);

} // namespace orbpos
