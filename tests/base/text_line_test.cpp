// Reading a text input line by line into a bounded buffer.
#include "base/text_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using orbpos::TextLine;

// Reads short in-memory texts through read_text_line and compares the whole sequence of results,
// so what follows a bad line is checked too. One helper collects a kind and a text per call until
// end comes back. The table test then compares that list with the expected one.
struct Got {
    TextLine kind;
    std::string text;
    bool operator==(const Got&) const = default;
};

std::vector<Got> read_all(const std::string& input, std::size_t size) {
    std::FILE* file = input.empty() // fmemopen may refuse an empty buffer
                          ? std::tmpfile()
                          : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    std::vector<Got> got;
    if (file == nullptr) {
        ADD_FAILURE() << "no stream for the input";
        return got;
    }
    std::vector<char> buffer(size);
    for (;;) {
        std::size_t length = 99;
        const TextLine kind = orbpos::read_text_line(file, buffer.data(), size, &length);
        // Built from the length, not up to the terminator, so NUL bytes inside a line stay in the
        // text.
        got.push_back({kind, std::string(buffer.data(), length)});
        EXPECT_EQ('\0', buffer[length]);
        // The longest case expects four results, so stopping at the eleventh makes a reader that
        // never reports end fail the comparison instead of looping.
        if (kind == TextLine::end || got.size() > 10) {
            break;
        }
    }
    (void)std::fclose(file);
    return got;
}

TEST(TextLine, LinesTooLongLinesAndNulBytes) {
    using enum TextLine;
    // Inputs with a NUL carry an explicit length, since a plain literal would stop at the first
    // NUL. With size 4, "abcd\0" fills the buffer with "abc", and the NUL in the skipped part
    // still makes the kind nul_byte, not too_long.
    const struct {
        std::string input;
        std::size_t size;
        std::vector<Got> expected;
    } cases[] = {
        {"", 8, {{end, ""}}},
        {"\n", 8, {{line, ""}, {end, ""}}},
        {"ab\ncd", 8, {{line, "ab"}, {line, "cd"}, {end, ""}}}, // the last line without '\n'
        {"a\r\n", 8, {{line, "a\r"}, {end, ""}}},
        // size 4 holds three characters: four are too long, and skipped to the line's end
        {"abc\nabcd\nx\n", 4, {{line, "abc"}, {too_long, "abc"}, {line, "x"}, {end, ""}}},
        {std::string("a\0b\nc\n", 6),
         8,
         {{nul_byte, std::string("a\0b", 3)}, {line, "c"}, {end, ""}}},
        {std::string("\0\nc", 3), 8, {{nul_byte, std::string(1, '\0')}, {line, "c"}, {end, ""}}},
        {std::string("abcd\0", 5), 4, {{nul_byte, "abc"}, {end, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(c.expected, read_all(c.input, c.size));
    }
}

} // namespace
