#include "elements/element_file.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orbpos {
namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_text = 0x1A;

// Bytes taken from the file per read.
constexpr std::size_t read_chunk_size = 65536;

// The most bytes read in search of the 25 values: lines of any length are
// read, but a text without end (a link to /dev/zero, a device) must end
// the run too.  A gibibyte is a million times any element file's size.
constexpr std::size_t element_text_bytes_max = std::size_t{1} << 30;

void store_value(ElementParser& parser) {
    set_element_value(parser.elements, parser.value_count, number_scan_value(parser.number));
    ++parser.value_count;
    if (parser.value_count == element_value_count) {
        parser.text_ended = true;
    }
}

void start_line(ElementParser& parser, unsigned char byte) {
    if (byte == '#') {
        parser.line = LineState::comment;
        return;
    }
    number_scan_begin(parser.number);
    if (byte == '\n') {
        store_value(parser); // an empty line is a value of 0
        return;
    }
    parser.line = LineState::number;
    if (!number_scan_push(parser.number, byte)) {
        store_value(parser);
        parser.line = LineState::rest_of_line;
    }
}

void take_byte(ElementParser& parser, unsigned char byte) {
    switch (parser.line) {
    case LineState::line_start:
        start_line(parser, byte);
        return;
    case LineState::number:
        // The line feed ends the line before it could be skipped as a blank.
        if (byte == '\n') {
            store_value(parser);
            parser.line = LineState::line_start;
        } else if (!number_scan_push(parser.number, byte)) {
            store_value(parser);
            parser.line = LineState::rest_of_line;
        }
        return;
    case LineState::comment:
    case LineState::rest_of_line:
        if (byte == '\n') {
            parser.line = LineState::line_start;
        }
        return;
    }
}

// The rest of a comment or of a value line is not looked at: it is skipped
// to its line feed, unless byte 1A ends the text first.  Returns the index
// of the line feed, or length if the line goes on past these bytes.
std::size_t skip_line(ElementParser& parser, const char* bytes, std::size_t from,
                      std::size_t length) {
    const void* line_feed = std::memchr(bytes + from, '\n', length - from);
    const std::size_t line_end =
        line_feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - bytes)
                             : length;
    if (std::memchr(bytes + from, end_of_text, line_end - from) != nullptr) {
        parser.text_ended = true;
        return length;
    }
    return line_end;
}

} // namespace

void element_parser_begin(ElementParser& parser) {
    parser.elements = ElementSet{};
    parser.value_count = 0;
    parser.line = LineState::line_start;
    parser.text_ended = false;
    number_scan_begin(parser.number);
}

bool element_parser_feed(ElementParser& parser, const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length && !parser.text_ended; ++i) {
        if (parser.line == LineState::comment || parser.line == LineState::rest_of_line) {
            i = skip_line(parser, bytes, i, length);
            if (i == length) {
                break;
            }
        }
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == carriage_return) {
            continue;
        }
        if (byte == end_of_text) {
            parser.text_ended = true;
            break;
        }
        take_byte(parser, byte);
    }
    return !parser.text_ended;
}

bool element_parser_finish(ElementParser& parser) {
    if (parser.value_count < element_value_count && parser.line == LineState::number) {
        store_value(parser);
    }
    parser.text_ended = true;
    parser.line = LineState::line_start;
    return parser.value_count == element_value_count;
}

bool read_element_set(int fd, ElementSet& elements) {
    // No break checks here: until the report begins, a console break ends
    // the process from its handler, wherever the read stands.
    char chunk[read_chunk_size];
    ElementParser parser;
    element_parser_begin(parser);
    for (std::size_t bytes_read = 0; bytes_read < element_text_bytes_max;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // end of the text, or a read error
        }
        bytes_read += static_cast<std::size_t>(got);
        if (!element_parser_feed(parser, chunk, static_cast<std::size_t>(got))) {
            break;
        }
    }
    if (!element_parser_finish(parser)) {
        return false;
    }
    elements = parser.elements;
    return true;
}

} // namespace orbpos
