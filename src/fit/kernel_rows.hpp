// The rows of a fit taken from a planetary kernel instead of a table: one
// body's heliocentric positions at the dates of a span.
#pragma once

#include "base/table_span.hpp"
#include "ephemeris/spk_kernel.hpp"
#include "fit/ephemeris_table.hpp"

#include <string>
#include <vector>

namespace orbpos {

// The NAIF id of the Sun, the centre of every row.
inline constexpr int kernel_sun_id = 10;

// The bodies that rows can be made for, for messages and the manual.
inline constexpr char kernel_body_names[] =
    "mercury, venus, emb, mars, jupiter, saturn, uranus, neptune, pluto";

// The NAIF id of a body by its name, one of kernel_body_names in lower
// case: 1 mercury and 2 venus (their barycentres are the planets), 3 emb
// (the Earth-Moon barycentre), 4 to 9 the barycentres of the systems of
// Mars to Pluto.  Returns 0 for any other name.
int kernel_body_id(const char* name);

// Fills *rows with the body's positions at each date of the span: relative
// to the Sun, geometric (the kernel's states, no light-time), the kernel's
// ICRF axes turned to the ecliptic of J2000 (equator_to_ecliptic), km over
// km_per_au; each row's date is table_row_jd's, read as a TDB Julian Day.
//   kernel   an open kernel
//   body_id  the NAIF id of the body
//   span     the dates
// Returns an empty string, or the reason: the kernel does not cover the
// body and the Sun over the whole span, or a state cannot be read
// (spk_state's reason).
std::string read_kernel_rows(SpkKernel* kernel, int body_id, const TableSpan& span,
                             std::vector<EphemerisRow>* rows);

} // namespace orbpos
