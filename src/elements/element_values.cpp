/*
 * Writes an element set as text, a comment line before each group and one value a line. Everything
 * is appended through one BoundedText over the caller's buffer, and its used count is the result.
 * The order of the groups must match the numbering in set_element_value, because a reader knows a
 * value only by its position.
 */
#include "elements/element_values.hpp"

#include "base/bounded_text.hpp"

#include <charconv>
#include <initializer_list>

namespace orbpos {
namespace {

void put_value(BoundedText& w, double value) {
    char number[32];
    // Without a precision, to_chars gives the shortest text that reads back exactly, whatever the
    // locale: 0.1 stays 0.1. A double needs at most 24 characters, so 32 bytes suffice.
    const auto converted = std::to_chars(number, number + sizeof number, value);
    append_text(w, number, static_cast<std::size_t>(converted.ptr - number));
    append_text(w, "\n", 1);
}

} // namespace

// text is written through the writer, which tidy does not follow.
std::size_t element_values_text(const ElementSet& elements,
                                char* text) { // NOLINT(readability-non-const-parameter)
    const struct {
        const char* title;
        const ElementPolynomial* p;
    } groups[] = {
        {"# mean longitude L (degrees): c0 c1 c2 c3\n", &elements.mean_longitude},
        {"# longitude of perihelion (degrees): c0 c1 c2 c3\n", &elements.perihelion_longitude},
        {"# longitude of the ascending node (degrees): c0 c1 c2 c3\n", &elements.node_longitude},
        {"# inclination (degrees): c0 c1 c2 c3\n", &elements.inclination},
        {"# eccentricity: c0 c1 c2 c3\n", &elements.eccentricity},
        {"# semi-major axis (au): c0 c1 c2 c3\n", &elements.semi_major_axis},
    };
    BoundedText w = {text, element_values_text_size, 0};
    constexpr char epoch_title[] = "# epoch (Julian Day)\n";
    append_text(w, epoch_title, sizeof epoch_title - 1);
    put_value(w, elements.epoch);
    for (const auto& group : groups) {
        append_text(w, group.title);
        for (const double c : {group.p->c0, group.p->c1, group.p->c2, group.p->c3}) {
            put_value(w, c);
        }
    }
    return w.used;
}

} // namespace orbpos
