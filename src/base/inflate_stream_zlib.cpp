// The inflation of gzip members through zlib's streaming inflate.
#include "base/inflate_stream.hpp"

#include <algorithm>
#include <climits>
#include <new>
#include <zlib.h>

namespace orbpos {

struct InflateStream {
    z_stream z;
};

namespace {

// zlib's window bits for a gzip stream only: 15, plus 16 for the gzip wrapper.
constexpr int gzip_window_bits = 16 + MAX_WBITS;

// zlib counts bytes in uInt, so a size above UINT_MAX is offered in part and the rest waits for a
// later step.
uInt chunk(std::size_t size) {
    return static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
}

} // namespace

InflateStream* open_inflate_stream() {
    // The braces zero z, as inflateInit2 reads its allocator fields and null ones select zlib's
    // own allocator.
    auto* stream = new (std::nothrow) InflateStream{};
    if (stream != nullptr && inflateInit2(&stream->z, gzip_window_bits) != Z_OK) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void restart_inflate_stream(InflateStream& stream) {
    (void)inflateReset(&stream.z);
}

InflateStep inflate_step(InflateStream& stream, InflateBuffers& buffers, const char** detail) {
    z_stream& z = stream.z;
    const uInt in_given = chunk(buffers.avail_in);
    const uInt out_given = chunk(buffers.avail_out);
    z.next_in = const_cast<Bytef*>(buffers.next_in); // zlib only reads it
    z.avail_in = in_given;
    z.next_out = buffers.next_out;
    z.avail_out = out_given;
    const int status = inflate(&z, Z_NO_FLUSH);
    // zlib leaves the unused count in avail_in: with 100 bytes offered and 30 left, next_in moves
    // on by 70. This comes before the switch, so a failed step advances the buffers too.
    buffers.next_in += in_given - z.avail_in;
    buffers.avail_in -= in_given - z.avail_in;
    buffers.next_out += out_given - z.avail_out;
    buffers.avail_out -= out_given - z.avail_out;
    switch (status) {
    case Z_OK:
        return InflateStep::progress;
    case Z_STREAM_END:
        return InflateStep::member_end;
    case Z_BUF_ERROR:
        return InflateStep::needs_input; // no progress was possible
    case Z_MEM_ERROR:
        return InflateStep::out_of_memory;
    // Damaged data lands here; zlib may leave msg null, hence the fallback text.
    default:
        *detail = z.msg != nullptr ? z.msg : "invalid data";
        return InflateStep::corrupt;
    }
}

void close_inflate_stream(InflateStream* stream) {
    // inflateEnd frees what z points to, so it must come before the delete.
    if (stream != nullptr) {
        (void)inflateEnd(&stream->z);
        delete stream;
    }
}

} // namespace orbpos
