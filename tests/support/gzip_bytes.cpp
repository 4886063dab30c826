/*
 * Compresses a whole string in memory with a single deflate call, throwing std::runtime_error if
 * zlib cannot start or finish.
 */
#include "support/gzip_bytes.hpp"

#include <stdexcept>
#include <zlib.h>

namespace orbpos_test {

std::string gzip_bytes(const std::string& text) {
    z_stream stream = {};
    // 16 + 15 window bits: a gzip wrapper around the deflate data.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // The worst-case size, taken after deflateInit2 so that it counts the gzip wrapper, lets one
    // Z_FINISH call complete.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    (void)deflateEnd(&stream);
    // Tested only after deflateEnd, so that the throw does not leak zlib's state.
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate did not finish");
    }
    return out;
}

} // namespace orbpos_test
