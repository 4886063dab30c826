// orbpos-sky's standard output: rows gathered into one block and written
// with write(2), so memory does not depend on the number of rows.
#pragma once

#include "base/write_whole.hpp"

#include <cstddef>

namespace orbpos {

inline constexpr std::size_t sky_block_bytes = 1 << 20;

struct SkyOutput {
    std::size_t used;
    int error; // errno of a failed write
    char block[sky_block_bytes];
};

// Room for `bytes` more, the block written out first if needed.
WriteResult sky_reserve(SkyOutput& out, std::size_t bytes);

// Writes out what is gathered.  An interrupted write that a break has
// caused ends the writing (interrupted); a closed pipe is broken_pipe.
WriteResult sky_flush(SkyOutput& out);

} // namespace orbpos
