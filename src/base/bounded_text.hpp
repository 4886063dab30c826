// Text built up in a caller's fixed buffer, for the writers of element file
// text: what does not fit is dropped, never written past the end.
#pragma once

#include <cstddef>

namespace orbpos {

struct BoundedText {
    char* text;       // the buffer, text[0..size)
    std::size_t size; // bytes of the buffer
    std::size_t used; // bytes written so far, at most size (no terminator)
};

// Appends bytes[0..length) to t, as many of them as fit.
void append_text(BoundedText& t, const char* bytes, std::size_t length);

// Appends the NUL-terminated text to t, as much of it as fits.
void append_text(BoundedText& t, const char* text);

} // namespace orbpos
