// The inflation of gzip members through ISA-L's igzip streaming inflate:
// the header read apart (isal_read_gzip_header), then the deflate data with
// the trailer's CRC-32 and length checked (ISAL_GZIP_NO_HDR_VER).  The
// failures are named as zlib names them, so that both builds report a
// damaged stream alike.
#include "base/inflate_stream.hpp"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace orbpos {

namespace {

// The gzip trailer: CRC-32 of the text, then its length modulo 2^32, each
// four bytes little-endian.
constexpr std::size_t gzip_trailer_size = 8;
// The header's first four bytes: the magic, the method (deflate) and the
// flags, whose bits 5 to 7 no gzip version defines.
constexpr std::size_t gzip_checked_head = 4;
constexpr unsigned char gzip_magic[2] = {0x1f, 0x8b};
constexpr unsigned char gzip_method_deflate = 8;
constexpr unsigned gzip_reserved_flags = 0xe0U;

} // namespace

struct InflateStream {
    inflate_state state;
    isal_gzip_header header;
    bool reading_header;   // the member's header is not yet whole
    std::size_t head_seen; // of its first four bytes, those checked
    // The last bytes the inflater took: after the deflate data, the
    // trailer, read again to tell a wrong CRC from a wrong length.
    unsigned char last_in[gzip_trailer_size];
};

namespace {

std::uint32_t chunk(std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
}

std::uint32_t little_endian_32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8U |
           static_cast<std::uint32_t>(bytes[2]) << 16U |
           static_cast<std::uint32_t>(bytes[3]) << 24U;
}

void start_member(InflateStream& stream) {
    isal_inflate_init(&stream.state);
    isal_gzip_header_init(&stream.header); // no name, comment or extra field kept
    stream.reading_header = true;
    stream.head_seen = 0;
    std::memset(stream.last_in, 0, sizeof stream.last_in);
}

// Keeps the last trailer-size bytes of those the inflater just took.
void remember_input(InflateStream& stream, const unsigned char* taken, std::size_t count) {
    unsigned char* last = stream.last_in;
    if (count >= gzip_trailer_size) {
        std::memcpy(last, taken + count - gzip_trailer_size, gzip_trailer_size);
        return;
    }
    std::memmove(last, last + count, gzip_trailer_size - count);
    std::memcpy(last + gzip_trailer_size - count, taken, count);
}

// Why the trailer did not match the text: its CRC-32 first, as zlib checks.
const char* trailer_mismatch(const InflateStream& stream) {
    const std::uint32_t stored_length = little_endian_32(stream.last_in + 4);
    if (little_endian_32(stream.last_in) == stream.state.crc &&
        stored_length != stream.state.total_out) {
        return "incorrect length check";
    }
    return "incorrect data check";
}

// Checks the header's first four bytes among those at hand before the
// header reader takes them, as zlib checks them, in its order and words;
// null if they are right so far.
const char* head_failure(InflateStream& stream, const InflateBuffers& buffers) {
    for (std::size_t i = 0; stream.head_seen + i < gzip_checked_head && i < buffers.avail_in; ++i) {
        const unsigned char byte = buffers.next_in[i];
        switch (stream.head_seen + i) {
        case 0:
        case 1:
            if (byte != gzip_magic[stream.head_seen + i]) {
                return "incorrect header check";
            }
            break;
        case 2:
            if (byte != gzip_method_deflate) {
                return "unknown compression method";
            }
            break;
        default:
            if ((byte & gzip_reserved_flags) != 0) {
                return "unknown header flags set";
            }
            break;
        }
    }
    return nullptr;
}

InflateStep read_header(InflateStream& stream, InflateBuffers& buffers, const char** detail) {
    *detail = head_failure(stream, buffers);
    if (*detail != nullptr) {
        return InflateStep::corrupt;
    }
    inflate_state& state = stream.state;
    const std::uint32_t in_given = chunk(buffers.avail_in);
    state.next_in = const_cast<std::uint8_t*>(buffers.next_in); // only read
    state.avail_in = in_given;
    const int status = isal_read_gzip_header(&state, &stream.header);
    const std::uint32_t taken = in_given - state.avail_in;
    buffers.next_in += taken;
    buffers.avail_in -= taken;
    stream.head_seen = std::min(gzip_checked_head, stream.head_seen + taken);
    switch (status) {
    case ISAL_DECOMP_OK:
        stream.reading_header = false;
        state.crc_flag = ISAL_GZIP_NO_HDR_VER;
        return InflateStep::progress;
    case ISAL_END_INPUT:
        return taken > 0 ? InflateStep::progress : InflateStep::needs_input;
    case ISAL_INCORRECT_CHECKSUM:
        *detail = "header crc mismatch";
        return InflateStep::corrupt;
    default: // the first four bytes, checked above, are all it checks besides
        *detail = "invalid header";
        return InflateStep::corrupt;
    }
}

// The reason of a failure in the deflate data or the trailer.
const char* data_failure(const InflateStream& stream, int status) {
    switch (status) {
    case ISAL_INCORRECT_CHECKSUM:
        return trailer_mismatch(stream);
    case ISAL_INVALID_LOOKBACK:
        return "invalid distance too far back";
    case ISAL_INVALID_SYMBOL:
        return "invalid literal/length or distance code";
    case ISAL_INVALID_BLOCK:
        return "invalid block";
    default:
        return "invalid data";
    }
}

InflateStep inflate_data(InflateStream& stream, InflateBuffers& buffers, const char** detail) {
    inflate_state& state = stream.state;
    const std::uint32_t in_given = chunk(buffers.avail_in);
    const std::uint32_t out_given = chunk(buffers.avail_out);
    const isal_block_state block_before = state.block_state;
    const std::int32_t bits_before = state.read_in_length;
    state.next_in = const_cast<std::uint8_t*>(buffers.next_in); // only read
    state.avail_in = in_given;
    state.next_out = buffers.next_out;
    state.avail_out = out_given;
    const int status = isal_inflate(&state);
    // After the member's end the inflater gives back the whole bytes left in
    // its bit buffer, which may precede this step's input.
    if (state.next_in + inflate_history < buffers.next_in) {
        *detail = "invalid data"; // never: the bit buffer holds eight bytes
        return InflateStep::corrupt;
    }
    const std::uint32_t made = out_given - state.avail_out;
    const bool taken_forward = state.avail_in <= in_given;
    const std::uint32_t taken = taken_forward ? in_given - state.avail_in : 0;
    if (taken_forward) {
        remember_input(stream, buffers.next_in, taken);
    }
    buffers.avail_in = buffers.avail_in - in_given + state.avail_in;
    buffers.next_in = state.next_in;
    buffers.next_out += made;
    buffers.avail_out -= made;
    if (status != ISAL_DECOMP_OK) {
        *detail = data_failure(stream, status);
        return InflateStep::corrupt;
    }
    if (state.block_state == ISAL_BLOCK_FINISH) {
        return InflateStep::member_end;
    }
    if (taken > 0 || made > 0 || state.block_state != block_before ||
        state.read_in_length != bits_before) {
        return InflateStep::progress;
    }
    if (buffers.avail_in > 0 && buffers.avail_out > 0) {
        // Input and room both left, and nothing done: more input would not help.
        *detail = "invalid data";
        return InflateStep::corrupt;
    }
    return InflateStep::needs_input;
}

} // namespace

InflateStream* open_inflate_stream() {
    auto* stream = new (std::nothrow) InflateStream;
    if (stream != nullptr) {
        start_member(*stream);
    }
    return stream;
}

void restart_inflate_stream(InflateStream& stream) {
    start_member(stream);
}

InflateStep inflate_step(InflateStream& stream, InflateBuffers& buffers, const char** detail) {
    return stream.reading_header ? read_header(stream, buffers, detail)
                                 : inflate_data(stream, buffers, detail);
}

void close_inflate_stream(InflateStream* stream) {
    delete stream;
}

} // namespace orbpos
