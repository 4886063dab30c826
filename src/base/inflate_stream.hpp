// The inflation of gzip members, one after another, from bytes handed in,
// by the library the build links: ISA-L's igzip where it is installed,
// zlib otherwise.  Both give the same bytes out and name a damaged stream
// in the same words (zlib's).
#pragma once

#include <cstddef>

namespace orbpos {

struct InflateStream; // the library's state of the member being inflated

// The input still to inflate and the room left for the text, each advanced
// past what a step used or filled.  At a member's end the stream may hand
// back bytes it took in an earlier step, at most inflate_history of them:
// next_in then moves back, so the caller keeps that many bytes of its input
// before next_in readable and as they were.
constexpr std::size_t inflate_history = 8;

struct InflateBuffers {
    const unsigned char* next_in;
    std::size_t avail_in; // bytes
    unsigned char* next_out;
    std::size_t avail_out; // bytes
};

enum class InflateStep {
    progress,      // input was used or text made: step again
    needs_input,   // nothing more comes out without more input
    member_end,    // the member ended with its checks right; the bytes after it are unused
    corrupt,       // no gzip member, or a damaged one: see the detail
    out_of_memory, // the library could not allocate its state
};

// A stream at the start of a member, or null when memory runs out.
InflateStream* open_inflate_stream();

// Starts the next member: the one before has ended (member_end).
void restart_inflate_stream(InflateStream& stream);

// Inflates from buffers.next_in into buffers.next_out as far as either
// goes, at most to the member's end, and advances both.
//   detail  on corrupt, why, in a few words (static text); untouched otherwise
// A member's header, its deflate data and its trailer (the CRC-32 of the
// text and its length modulo 2^32) are all checked.
InflateStep inflate_step(InflateStream& stream, InflateBuffers& buffers, const char** detail);

// Frees the stream; null is allowed.
void close_inflate_stream(InflateStream* stream);

} // namespace orbpos
