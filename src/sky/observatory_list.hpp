// orbpos-sky's list of observatory codes: where it is found and what a code
// of it gives.
#pragma once

#include "astrometry/observatory_code.hpp"
#include "elements/element_file.hpp"

namespace orbpos {

// The list as the Minor Planet Center publishes it, then as orbpos ships
// it, looked for in that order in each directory of the element files'
// search list in turn (the current directory, then ASTRPATH).
inline constexpr const char observatory_list_html_name[] = "ObsCodes.html";
inline constexpr const char observatory_list_text_name[] = "ObsCodes.txt";

// The list installed with orbpos, taken where none is found along the
// search list: DIR/../share/orbpos/ObsCodes.txt, then DIR/ObsCodes.txt, DIR
// the directory of the running executable.
inline constexpr const char installed_observatory_list_dir[] = "/../share/orbpos/";

// The largest list read, bytes: the Minor Planet Center's holds some 150
// KB; a file beyond this is no list of theirs.
inline constexpr std::size_t observatory_list_bytes_max = 16u << 20;

enum class SiteCodeLookup { found, not_listed, no_list, unreadable };

// What a lookup found, and the list it read.
struct SiteCodeResult {
    ObservatoryCode entry;
    char path[path_buffer_size]; // the list read, or empty
    ElementFileLookup lookup;    // the search along the element files' list
};

// Looks a code up in the first list found.
//   code      three characters (is_observatory_code)
//   astrpath  the value of ASTRPATH, or nullptr
// Returns found with result.entry, not_listed where the list has no line
// with the code, no_list where no list is found, and unreadable where the
// list found cannot be read whole or is longer than
// observatory_list_bytes_max.
SiteCodeLookup look_up_site_code(const char* code, const char* astrpath, SiteCodeResult& result);

} // namespace orbpos
