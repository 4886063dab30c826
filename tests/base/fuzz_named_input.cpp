// Fuzz target: any bytes read as a named input, plain or gzip-compressed.
//
// Whatever the bytes, the reading ends (no more lines, or a failure with
// its reason), every line handed out fits its buffer whole, with no line
// feed, no NUL byte and no carriage return at its end, and the line numbers
// count up by one.
#include "base/named_input.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (file == nullptr) {
        return 0;
    }
    orbpos::NamedInput input;
    orbpos::attach_named_input(file, "fuzz", &input);
    char line[64];
    std::size_t length = 0;
    long lines = 0;
    for (;;) {
        const orbpos::InputLine got = orbpos::read_input_line(input, line, sizeof line, &length);
        if (got == orbpos::InputLine::end) {
            break;
        }
        if (got == orbpos::InputLine::failed) {
            if (input.failure[0] == '\0') {
                std::abort(); // a failure always says why
            }
            break;
        }
        if (input.line_number != ++lines) {
            std::abort();
        }
        if (got == orbpos::InputLine::line &&
            (length >= sizeof line || line[length] != '\0' || std::strlen(line) != length ||
             std::memchr(line, '\n', length) != nullptr ||
             (length > 0 && line[length - 1] == '\r'))) {
            std::abort();
        }
    }
    orbpos::close_named_input(input);
    (void)std::fclose(file);
    return 0;
}
