/*
 * Both overloads end in one clamped copy that advances used.
 */
#include "base/bounded_text.hpp"

#include <cstring>

namespace orbpos {

void append_text(BoundedText& t, const char* bytes, std::size_t length) {
    // Needs used <= size, or this unsigned subtraction wraps; size 8, used 6 and length 5 keep 2
    // bytes.
    const std::size_t room = t.size - t.used;
    const std::size_t kept = length < room ? length : room;
    std::memcpy(t.text + t.used, bytes, kept);
    t.used += kept;
}

void append_text(BoundedText& t, const char* text) {
    append_text(t, text, std::strlen(text));
}

} // namespace orbpos
