// The companions' message line: the program's name, the reason, one line.
#include "base/message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets the program name once, then captures stderr around each call of message and compares the
// whole text, so a missing line feed or a second line fails.
TEST(Message, NameReasonAndLineFeed) {
    orbpos::set_program_name("orbpos-test");
    const std::string long_reason(6000, 'x');
    struct Case {
        std::string (*write)(const std::string&);
        std::string expected;
        const char* why;
    };
    // The lambdas capture nothing, as they must to convert to plain function pointers; the long
    // reason therefore reaches them as a parameter.
    const Case cases[] = {
        {[](const std::string&) {
             orbpos::message("%s:%ld: %s", "FILE", 12L, "column 36 should be blank");
             return std::string();
         },
         "orbpos-test: FILE:12: column 36 should be blank\n", "a formatted reason"},
        {[](const std::string&) {
             orbpos::message("out of memory");
             return std::string();
         },
         "orbpos-test: out of memory\n", "a reason without arguments"},
        {[](const std::string& reason) {
             orbpos::message("%s", reason.c_str());
             return std::string();
         },
         "orbpos-test: " + long_reason + "\n", "a reason longer than the line buffer, whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each capture is closed by GetCapturedStderr before the next begins, since GoogleTest
        // allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        (void)c.write(long_reason);
        EXPECT_EQ(c.expected, testing::internal::GetCapturedStderr());
    }
    EXPECT_STREQ("orbpos-test", orbpos::program_name());
}

} // namespace
