/*
 * Warns once when a row's Julian Day falls outside the span that an element file's notes give.
 * stale_elements_warning builds the state, and check_row_date must get that same object for each
 * row, because its warned flag is what keeps the message to one.
 */
#include "elements/stale_elements.hpp"

#include "base/message.hpp"

#include <charconv>

namespace orbpos {
namespace {

// The longest shortest form of a double, "-2.2250738585072014e-308", and a terminator.
constexpr std::size_t number_text_size = 32;

struct NumberText {
    char bytes[number_text_size];
};

NumberText shortest_text(double value) {
    NumberText text = {};
    // to_chars writes no terminator, so the last byte is held back for it.
    const auto converted = std::to_chars(text.bytes, text.bytes + sizeof text.bytes - 1, value);
    *converted.ptr = '\0';
    return text;
}

const char* word_text(ValidityWord word) {
    switch (word) {
    case ValidityWord::fitted:
        return "fitted";
    case ValidityWord::good:
        return "good";
    case ValidityWord::other:
        break;
    }
    return "valid";
}

} // namespace

StaleElementsWarning stale_elements_warning(const char* file_name, const ElementNotes& notes) {
    return StaleElementsWarning{file_name, notes.has_validity, false, notes.validity, nullptr};
}

void check_row_date(StaleElementsWarning& warning, double julian_day) {
    // Both ends count as inside. Without a validity note the span is not looked at.
    if (!warning.has_span || warning.warned ||
        (warning.span.from_jd <= julian_day && julian_day <= warning.span.to_jd)) {
        return;
    }
    warning.warned = true;
    // The temporary texts live until this whole call ends, so their bytes pointers stay valid in
    // it.
    message("%s is %s for %s-%s; JD %s lies outside it%s%s", warning.file_name,
            word_text(warning.span.word), shortest_text(warning.span.from_jd).bytes,
            shortest_text(warning.span.to_jd).bytes, shortest_text(julian_day).bytes,
            warning.hint != nullptr ? " " : "", warning.hint != nullptr ? warning.hint : "");
}

} // namespace orbpos
