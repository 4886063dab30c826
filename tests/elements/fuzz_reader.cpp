// Fuzz target: the element reader on arbitrary bytes.
//
// Whatever the bytes (NULs, 1A, carriage returns, lines of any length, no
// line feed at all), the reader yields 25 values or too few, keeps no more
// than its fixed state, and reads the same whether the text comes whole or
// in pieces whose sizes the input's first byte chooses.
#include "elements/element_file.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::array<std::uint64_t, 25> bits_of(const orbpos::ElementSet& elements) {
    std::array<std::uint64_t, 25> bits{};
    std::memcpy(bits.data(), &elements, sizeof bits);
    return bits;
}

bool read_in_pieces(const char* text, std::size_t size, std::size_t piece,
                    orbpos::ElementParser& parser) {
    orbpos::element_parser_begin(parser);
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t length = size - at < piece ? size - at : piece;
        if (!orbpos::element_parser_feed(parser, text + at, length)) {
            break;
        }
    }
    return orbpos::element_parser_finish(parser);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 64;
    const char* text = reinterpret_cast<const char*>(data + 1);
    static orbpos::ElementParser whole;
    static orbpos::ElementParser pieces;
    const bool whole_complete = read_in_pieces(text, size - 1, size, whole);
    const bool pieces_complete = read_in_pieces(text, size - 1, piece, pieces);
    if (whole.value_count < 0 || whole.value_count > orbpos::element_value_count ||
        whole_complete != (whole.value_count == orbpos::element_value_count) ||
        whole_complete != pieces_complete || whole.value_count != pieces.value_count) {
        std::abort();
    }
    if (whole_complete && bits_of(whole.elements) != bits_of(pieces.elements)) {
        std::abort(); // by their bits, so NaNs and the signs of zeros count too
    }
    return 0;
}
