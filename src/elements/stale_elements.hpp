// The one warning a companion command gives when it computes a row for a
// date outside the span its element file is good for.  The row is still
// computed and written, and the command's status does not change.
#pragma once

#include "elements/element_notes.hpp"

namespace orbpos {

struct StaleElementsWarning {
    const char* file_name; // the element file's name as looked up, such as MARS.KPL
    bool has_span;         // the file carries a validity note
    bool warned;           // the warning has been written
    ValiditySpan span;
    const char* hint; // words after the warning's, or nullptr
};

// The warning for one element file.
//   file_name  the name it was looked up by; a string that outlives the warning
//   notes      its notes (read_element_notes)
StaleElementsWarning stale_elements_warning(const char* file_name, const ElementNotes& notes);

// Checks the date of a row about to be written.  The first time one lies
// outside the span, writes on standard error, through the message writer,
//   "NAME is WORD for FROM-TO; JD jd lies outside it"
// with WORD "fitted", "good" or, for any other word, "valid", and each
// number in the shortest form that reads back, then a blank and the
// warning's hint where it has one; later rows are not checked.
//   julian_day  the row's Julian Day, days
void check_row_date(StaleElementsWarning& warning, double julian_day);

} // namespace orbpos
