// Text in a fixed buffer: what does not fit is dropped, never written past
// the buffer's end.
#include "base/bounded_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(BoundedText, KeepsWhatFits) {
    const struct {
        std::vector<std::string> pieces;
        std::string expected; // in a buffer of 6 bytes
    } cases[] = {
        {{}, ""},
        {{"abc", "de"}, "abcde"},
        {{"abc", "def"}, "abcdef"},   // exactly full
        {{"abcd", "efgh"}, "abcdef"}, // the second piece cut
        {{"abcdef", "g", "h"}, "abcdef"},
        {{"abcdefghij"}, "abcdef"},
    };
    for (const auto& c : cases) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer); // two guard bytes past the 6 in use
        orbpos::BoundedText t = {buffer, 6, 0};
        for (const std::string& piece : c.pieces) {
            orbpos::append_text(t, piece.c_str());
        }
        EXPECT_EQ(c.expected, std::string(buffer, t.used));
        EXPECT_EQ(std::string("##"), std::string(buffer + 6, 2)) << "nothing past the end";
    }
}

} // namespace
