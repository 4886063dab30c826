// The rows and columns of a command's tab-separated output, for tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace orbpos_test {

// The parts of text between separators; a trailing separator ends the last part.
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos;
         start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        parts.push_back(text.substr(start));
    }
    return parts;
}

// The rows of an output, each split into its columns, the header left out.
inline std::vector<std::vector<std::string>> rows_of(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : split(out, '\n')) {
        if (!line.empty() && line[0] != '#') {
            rows.push_back(split(line, '\t'));
        }
    }
    return rows;
}

// The number a column's text begins with (0 for none).
inline double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

} // namespace orbpos_test
