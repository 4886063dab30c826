// A whole text as one finite number: what the companion commands accept.
#include "base/finite_number.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Passes each text to parse_finite as a pair of pointers, its start and its end, and checks both
// the answer and the stored value, at the largest finite double as well as beyond it.
TEST(FiniteNumber, WholeTextsOnly) {
    const struct {
        const char* text;
        bool accepted;
        double value; // when accepted
    } cases[] = {
        {"2451545", true, 2451545.0},
        {"-0.5", true, -0.5},
        {"1.5e3", true, 1500.0},
        {"0.1", true, 0.1},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"+1", false, 0},
        {"1x", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 42 is no case's value, so a refusal that stored 0 would be told from one that stored
        // nothing.
        double value = 42;
        EXPECT_EQ(c.accepted, orbpos::parse_finite(c.text, c.text + std::strlen(c.text), &value));
        EXPECT_EQ(c.accepted ? c.value : 42, value) << "left alone when refused";
    }
}

} // namespace
