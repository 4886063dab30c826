// The text of an element file for the tests: its 25 values, one a line, in
// the file's order, after any comment lines.
#pragma once

#include <string>
#include <vector>

namespace orbpos_test {

// The values one a line, each with a line feed, after the comment text
// (whole lines, such as "# test orbit\n", or nothing).
inline std::string element_file_text(const std::vector<std::string>& values,
                                     const std::string& comments = "") {
    std::string text = comments;
    for (const std::string& value : values) {
        text += value + "\n";
    }
    return text;
}

// The values with the one at index (0 to 24) replaced.
inline std::vector<std::string> with_value(std::vector<std::string> values, int index,
                                           const std::string& value) {
    values.at(static_cast<std::size_t>(index)) = value;
    return values;
}

// "1" to "count", the value of each line its number: a file whose every
// value shows where it was read.
inline std::vector<std::string> numbered_values(int count) {
    std::vector<std::string> values;
    for (int i = 1; i <= count; ++i) {
        values.push_back(std::to_string(i));
    }
    return values;
}

// A circle of radius 1 in the ecliptic, at rest: epoch J2000, a = 1, every
// other value 0.
inline std::vector<std::string> resting_circle() {
    return {"2451545.0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
            "0",         "0", "0", "0", "0", "0", "0", "0", "1", "0", "0", "0"};
}

// An ordinary orbit: L = 100 + 36000 T, perihelion 30, node 10, i = 5,
// e = 0.1, a = 2; at T = 1 (JD 2488070) the mean anomaly is 70 degrees.
inline std::vector<std::string> ordinary_orbit() {
    return {"2451545", "100", "36000", "0", "0",   "30", "0", "0", "0", "10", "0", "0", "0",
            "5",       "0",   "0",     "0", "0.1", "0",  "0", "0", "2", "0",  "0", "0"};
}

// The ordinary orbit with e = 0.9 + 0.1 T: 1 at JD 2488070 (T = 1), where
// the position is 0/0, and beyond 1 after it.
inline std::vector<std::string> orbit_reaching_e_1() {
    return with_value(with_value(ordinary_orbit(), 17, "0.9"), 18, "0.1");
}

} // namespace orbpos_test
