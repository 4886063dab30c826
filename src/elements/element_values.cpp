#include "elements/element_values.hpp"

#include <charconv>
#include <cstring>
#include <initializer_list>

namespace orbpos {
namespace {

struct Writer {
    char* text;
    std::size_t used;
};

void put(Writer& w, const char* bytes, std::size_t length) {
    const std::size_t room = element_values_text_size - w.used;
    const std::size_t kept = length < room ? length : room;
    std::memcpy(w.text + w.used, bytes, kept);
    w.used += kept;
}

void put_value(Writer& w, double value) {
    char number[32];
    const auto converted = std::to_chars(number, number + sizeof number, value);
    put(w, number, static_cast<std::size_t>(converted.ptr - number));
    put(w, "\n", 1);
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
    Writer w = {text, 0};
    constexpr char epoch_title[] = "# epoch (Julian Day)\n";
    put(w, epoch_title, sizeof epoch_title - 1);
    put_value(w, elements.epoch);
    for (const auto& group : groups) {
        put(w, group.title, std::strlen(group.title));
        for (const double c : {group.p->c0, group.p->c1, group.p->c2, group.p->c3}) {
            put_value(w, c);
        }
    }
    return w.used;
}

} // namespace orbpos
