// The element file that orbpos-import writes for one orbit.
#pragma once

#include "catalogue/mpc_orbit.hpp"
#include "catalogue/orbit_kind.hpp"

#include <cstddef>

namespace orbpos {

// Bytes of the longest element file text, comments included.
inline constexpr std::size_t element_text_size = 4096;

// Writes the element file's text into text[0..element_text_size): comment
// lines with the source line, the body, its magnitude parameters if the
// line gives them ("# magnitude asteroid H G" or "# magnitude comet H K",
// each number in its shortest form), the epoch, the frame and how long
// such elements stay good, then the 25 values, each with the fewest digits
// that read back as the same double.  Returns its length.
//   moved_from_jd  for elements moved from the line's epoch to the orbit's
//                  (orbpos-import -e), the line's epoch, Julian Day (TT),
//                  said in a comment line; otherwise 0
std::size_t element_file_text(const MpcOrbit& orbit, const char* source_line,
                              std::size_t source_length, double moved_from_jd, char* text);

// Whether a name given with -n is one that orbpos looks up as given: one or
// more letters, digits, '-', '_' and '.', nothing else.
bool is_given_name(const char* name);

// The element file's name for a body, plus ".KPL": the name given with -n
// (checked by is_given_name), upper-cased as orbpos upper-cases the name it
// is given; otherwise the body's name (for a minor planet) or its
// designation, upper-cased, keeping only A-Z and 0-9.  Returns false if
// nothing is left of it, or if a given name does not fit name_size.
//   "(1) Ceres" -> CERES.KPL, "2024 YR4" -> 2024YR4.KPL, "1P/Halley" ->
//   1P.KPL, "C/1995 O1 (Hale-Bopp)" -> C1995O1.KPL; a number alone, "(1)",
//   -> 1.KPL; -n my-ceres -> MY-CERES.KPL.
bool body_file_name(const MpcOrbit& orbit, const char* given_name, char* name,
                    std::size_t name_size);

} // namespace orbpos
