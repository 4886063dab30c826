// Fuzz target: one catalogue line, read and turned into an element file.
//
// Whatever the bytes, reading the line either refuses it or gives an orbit
// whose element file text fits its buffer and reads back, through orbpos's
// own element reader, as exactly the 25 values of the orbit: nothing in the
// line copied into the file's comments, nor its magnitude line, can become a
// value.  Magnitude parameters, when read, are finite.  The line is
// what the line reader hands over: without line feeds and NUL bytes.
#include "catalogue/mpc_orbit.hpp"
#include "elements/element_file.hpp"
#include "import/element_text.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::array<std::uint64_t, 25> bits_of(const orbpos::ElementSet& elements) {
    std::array<std::uint64_t, 25> bits{};
    static_assert(sizeof bits == sizeof elements);
    std::memcpy(bits.data(), &elements, sizeof bits);
    return bits;
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* line = reinterpret_cast<const char*>(data);
    // What the line reader hands over: no line feed, no NUL byte.
    if (std::memchr(line, '\n', size) != nullptr || std::memchr(line, '\0', size) != nullptr) {
        return 0;
    }
    const orbpos::MpcLineKind kind = orbpos::mpc_line_kind(line, size);
    if (kind != orbpos::MpcLineKind::minor_planet && kind != orbpos::MpcLineKind::comet) {
        return 0;
    }
    orbpos::MpcOrbit orbit = {};
    if (orbpos::read_mpc_orbit(line, size, kind, &orbit) != nullptr) {
        return 0;
    }
    if (std::memchr(orbit.readable, '\0', sizeof orbit.readable) == nullptr) {
        std::abort();
    }
    if (orbit.has_magnitude &&
        !(std::isfinite(orbit.absolute_magnitude) && std::isfinite(orbit.magnitude_slope))) {
        std::abort();
    }
    static char text[orbpos::element_text_size];
    const std::size_t length = orbpos::element_file_text(orbit, line, size, 0, text);
    if (length > sizeof text) {
        std::abort();
    }
    static orbpos::ElementParser parser;
    orbpos::element_parser_begin(parser);
    (void)orbpos::element_parser_feed(parser, text, length);
    if (!orbpos::element_parser_finish(parser)) {
        std::abort();
    }
    if (bits_of(orbpos::elements_of(orbit)) != bits_of(parser.elements)) {
        std::abort(); // by their bits, so NaNs and the signs of zeros count too
    }
    char name[64];
    (void)orbpos::body_file_name(orbit, nullptr, name, sizeof name);
    return 0;
}
