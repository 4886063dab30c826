// Fuzz target: the element reader and the note reader on arbitrary bytes.
//
// Whatever the bytes (NULs, 1A, carriage returns, lines of any length, no
// line feed at all), the reader yields 25 values or too few, keeps no more
// than its fixed state, and reads the same whether the text comes whole or
// in pieces whose sizes the input's first byte chooses.  The note reader
// keeps within its line buffer, finds the same notes either way, and every
// span it finds runs forwards between finite days.
#include "elements/element_file.hpp"
#include "elements/element_notes.hpp"

#include <array>
#include <bit>
#include <cmath>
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

orbpos::ElementNotes notes_in_pieces(const char* text, std::size_t size, std::size_t piece) {
    static orbpos::NotesParser parser;
    orbpos::notes_parser_begin(parser);
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t length = size - at < piece ? size - at : piece;
        if (!orbpos::notes_parser_feed(parser, text + at, length)) {
            break;
        }
    }
    return orbpos::notes_parser_finish(parser);
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_notes(const orbpos::ElementNotes& a, const orbpos::ElementNotes& b) {
    if (a.has_validity != b.has_validity || a.has_magnitude != b.has_magnitude) {
        return false;
    }
    if (a.has_validity &&
        (!same_bits(a.validity.from_jd, b.validity.from_jd) ||
         !same_bits(a.validity.to_jd, b.validity.to_jd) || a.validity.word != b.validity.word)) {
        return false;
    }
    return !a.has_magnitude ||
           (a.magnitude.kind == b.magnitude.kind &&
            same_bits(a.magnitude.absolute_magnitude, b.magnitude.absolute_magnitude) &&
            same_bits(a.magnitude.slope, b.magnitude.slope));
}

void check_notes(const char* text, std::size_t size, std::size_t piece) {
    const orbpos::ElementNotes whole = notes_in_pieces(text, size, size == 0 ? 1 : size);
    if (!same_notes(whole, notes_in_pieces(text, size, piece))) {
        std::abort();
    }
    if (whole.has_validity &&
        (!std::isfinite(whole.validity.from_jd) || !std::isfinite(whole.validity.to_jd) ||
         !(whole.validity.from_jd <= whole.validity.to_jd))) {
        std::abort();
    }
    if (whole.has_magnitude && (!std::isfinite(whole.magnitude.absolute_magnitude) ||
                                !std::isfinite(whole.magnitude.slope))) {
        std::abort();
    }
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
    check_notes(text, size - 1, piece);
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
