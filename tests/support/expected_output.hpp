// What the built program prints, typed independently of its sources, for
// the end-to-end tests.
#pragma once

#include <string>

namespace orbpos_test {

inline const std::string orbpos_binary = ORBPOS_BINARY;
inline const std::string orbpos_table_binary = ORBPOS_TABLE_BINARY;

// Shift-JIS: " が見つかりません\n" and " 中のデータの個数が足りません\n",
// written after the argument as typed.
inline const std::string not_found_tail =
    " \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";
inline const std::string too_few_tail =
    " \x92\x86\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xCC\x8C\xC2\x90"
    "\x94\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n";

// The two lines of a floating-point fault of the given kind.
inline std::string fault_lines(const char* kind) {
    return std::string("Floating point error: ") + kind + ".\nAbnormal program termination\n";
}

} // namespace orbpos_test
