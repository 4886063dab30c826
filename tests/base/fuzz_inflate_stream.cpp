// Fuzz target: the build's gzip inflation against zlib's on the same bytes.
//
// The first byte sets how many bytes are handed to the stream at a time
// (1 to 256), so that headers, blocks and trailers are split everywhere;
// the rest is read as gzip members one after another, zero bytes between
// them passed over, as the named input reads them.  Whatever zlib makes of
// it, the build's inflation must make the same: the same text for a good
// input, a cut for a cut one, a corruption for a corrupt one, named in
// zlib's words where zlib names the header or the trailer.  One difference
// is allowed: zlib checks the trailer's CRC-32 before its length arrives,
// so a wrong CRC-32 in a trailer cut short is a corruption to zlib and a
// cut to an inflater that waits for the whole trailer.
#include "base/inflate_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Outcome { whole, cut, corrupt };

struct Inflated {
    Outcome outcome = Outcome::whole;
    std::string text;
    std::string reason;
};

// The most text an input may make: beyond it the input is not compared.
constexpr std::size_t most_text = 1U << 20;

std::size_t skip_zeros(const std::uint8_t* data, std::size_t at, std::size_t size) {
    while (at < size && data[at] == 0) {
        ++at;
    }
    return at;
}

bool zlib_member(z_stream& z, std::string& text, Inflated& out) {
    unsigned char room[4096];
    for (;;) {
        z.next_out = room;
        z.avail_out = sizeof room;
        const int status = inflate(&z, Z_NO_FLUSH);
        text.append(reinterpret_cast<char*>(room), sizeof room - z.avail_out);
        if (status == Z_STREAM_END) {
            return true;
        }
        if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            out.outcome = Outcome::cut;
            return false;
        }
        if (status != Z_OK || text.size() > most_text) {
            out.outcome = Outcome::corrupt;
            out.reason = z.msg != nullptr ? z.msg : "";
            return false;
        }
    }
}

Inflated by_zlib(const std::uint8_t* data, std::size_t size) {
    Inflated out;
    z_stream z = {};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        std::abort();
    }
    std::size_t at = 0;
    for (;;) {
        z.next_in = const_cast<std::uint8_t*>(data + at);
        z.avail_in = static_cast<uInt>(size - at);
        if (!zlib_member(z, out.text, out)) {
            break;
        }
        at = skip_zeros(data, size - z.avail_in, size);
        if (at == size) {
            break;
        }
        (void)inflateReset(&z);
    }
    (void)inflateEnd(&z);
    return out;
}

Inflated by_stream(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
    Inflated out;
    orbpos::InflateStream* stream = orbpos::open_inflate_stream();
    if (stream == nullptr) {
        std::abort();
    }
    unsigned char room[4096];
    std::size_t at = 0;
    bool member_ended = false;
    for (;;) {
        if (member_ended) {
            at = skip_zeros(data, at, size);
            if (at == size) {
                break;
            }
            orbpos::restart_inflate_stream(*stream);
            member_ended = false;
        }
        const std::size_t given = std::min(chunk, size - at);
        orbpos::InflateBuffers buffers = {data + at, given, room, sizeof room};
        const char* detail = "";
        const orbpos::InflateStep step = orbpos::inflate_step(*stream, buffers, &detail);
        at += given - buffers.avail_in;
        out.text.append(reinterpret_cast<char*>(room), sizeof room - buffers.avail_out);
        if (step == orbpos::InflateStep::member_end) {
            member_ended = true;
        } else if (step == orbpos::InflateStep::needs_input && at == size) {
            out.outcome = Outcome::cut;
            break;
        } else if (step == orbpos::InflateStep::corrupt || out.text.size() > most_text) {
            out.outcome = Outcome::corrupt;
            out.reason = detail;
            break;
        } else if (step == orbpos::InflateStep::needs_input && buffers.avail_in > 0) {
            std::abort(); // input left, yet more asked for
        }
    }
    orbpos::close_inflate_stream(stream);
    return out;
}

// zlib's words for a header or trailer, which every build must give alike.
bool named_alike(const std::string& reason) {
    static const char* const reasons[] = {
        "incorrect header check", "unknown compression method", "unknown header flags set",
        "header crc mismatch",    "incorrect data check",       "incorrect length check",
    };
    return std::any_of(std::begin(reasons), std::end(reasons),
                       [&](const char* known) { return reason == known; });
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::size_t chunk = 1U + data[0];
    const Inflated expected = by_zlib(data + 1, size - 1);
    if (expected.text.size() > most_text) {
        return 0;
    }
    const Inflated got = by_stream(data + 1, size - 1, chunk);
    if ((got.outcome == Outcome::whole) != (expected.outcome == Outcome::whole)) {
        std::abort();
    }
    if (expected.outcome == Outcome::whole && got.text != expected.text) {
        std::abort();
    }
    if (expected.outcome == Outcome::corrupt && got.outcome == Outcome::corrupt &&
        named_alike(expected.reason) && got.reason != expected.reason) {
        std::abort();
    }
    return 0;
}
