/*
 * Flushes the block when a reservation would overflow it; the last rows need their own flush.
 */
#include "sky/sky_output.hpp"

namespace orbpos {

// An exact fit does not flush.
WriteResult sky_reserve(SkyOutput& out, std::size_t bytes) {
    return out.used + bytes > sizeof out.block ? sky_flush(out) : WriteResult::written;
}

WriteResult sky_flush(SkyOutput& out) {
    return write_block(out.block, &out.used, &out.error);
}

} // namespace orbpos
