#include "import/element_text.hpp"

#include "base/bounded_text.hpp"
#include "elements/element_values.hpp"
#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orbpos {
namespace {

// A catalogue's bytes copied into a comment: a control byte shows as '?',
// for byte 1A would end the element file's text for orbpos right there.
void put_visible(BoundedText& w, const char* bytes, std::size_t length) {
    const std::size_t start = w.used;
    append_text(w, bytes, length);
    for (std::size_t i = start; i < w.used; ++i) {
        const auto byte = static_cast<unsigned char>(w.text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            w.text[i] = '?';
        }
    }
}

bool is_kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char upper_cased(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char extension[] = ".KPL";

// The part of a readable designation that names the file.
void name_source(const MpcOrbit& orbit, const char** begin, const char** end) {
    const char* text = orbit.readable;
    *begin = text;
    *end = text + std::strlen(text);
    if (orbit.comet) {
        // 1P/Halley: the number and type; C/1995 O1 (Hale-Bopp): the designation.
        const char* slash = std::strchr(text, '/');
        if (slash != nullptr && slash - text >= 2 && text[0] >= '0' && text[0] <= '9') {
            *end = slash;
            return;
        }
        const char* paren = std::strstr(text, " (");
        if (paren != nullptr) {
            *end = paren;
        }
        return;
    }
    // (1) Ceres: the name after the number; 2024 YR4: the designation;
    // (1) alone, as a packed designation unpacks: the number.
    if (text[0] == '(') {
        const char* close = std::strchr(text, ')');
        if (close != nullptr && close[1] != '\0') {
            *begin = close + 1;
        }
    }
}

// The number in the fewest digits that read back as the same double.
void append_shortest(BoundedText& w, double value) {
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    append_text(w, digits, static_cast<std::size_t>(written.ptr - digits));
}

// "# magnitude asteroid H G" or "# magnitude comet H K", if the line gave them.
void append_magnitude(BoundedText& w, const MpcOrbit& orbit) {
    if (!orbit.has_magnitude) {
        return;
    }
    append_text(w, orbit.comet ? "\n# magnitude comet " : "\n# magnitude asteroid ");
    append_shortest(w, orbit.absolute_magnitude);
    append_text(w, " ");
    append_shortest(w, orbit.magnitude_slope);
}

// "# valid FROM TO good" and what it means.
void append_validity(BoundedText& w, const MpcOrbit& orbit) {
    const OrbitKind kind = orbit_kind(orbit);
    const double window_days = validity_window_days(kind);
    append_text(w, "# valid ");
    append_shortest(w, orbit.epoch_jd - window_days);
    append_text(w, " ");
    append_shortest(w, orbit.epoch_jd + window_days);
    append_text(w, " good\n");
    char line[256];
    (void)std::snprintf(line, sizeof line,
                        "# Good for: 1 arcsecond of heliocentric direction within %g days of the "
                        "epoch,\n# measured for %s against the\n",
                        window_days, validity_window_bodies(kind));
    append_text(w, line);
    append_text(w, "# JPL DE431 orbits; the planets' pull makes osculating elements go stale, so\n"
                   "# take a line whose epoch is near your dates.\n");
}

} // namespace

// text is written through the writer, which tidy does not follow.
std::size_t element_file_text(const MpcOrbit& orbit, const char* source_line,
                              std::size_t source_length, double moved_from_jd,
                              char* text) { // NOLINT(readability-non-const-parameter)
    BoundedText w = {text, element_text_size, 0};
    append_text(
        w,
        "# Osculating elements from a Minor Planet Center orbit line, made by orbpos-import:\n# ");
    put_visible(w, source_line, source_length);
    append_text(w, "\n# Body: ");
    put_visible(w, orbit.readable, std::strlen(orbit.readable));
    append_magnitude(w, orbit);
    char line[256];
    const bool midnight = orbit.epoch_day == std::floor(orbit.epoch_day);
    (void)std::snprintf(line, sizeof line, "\n# Epoch: %04d-%02d-%s%g%s TT (JD %.6f)\n",
                        orbit.epoch_year, orbit.epoch_month, orbit.epoch_day < 10 ? "0" : "",
                        orbit.epoch_day, midnight ? " 0h" : "", orbit.epoch_jd);
    append_text(w, line);
    if (moved_from_jd != 0) {
        (void)std::snprintf(
            line, sizeof line,
            "# Moved from the line's epoch, JD %.6f TT, under the Sun, the planets, "
            "the Moon,\n# Pluto, Ceres, Pallas and Vesta of the planetary "
            "kernel.\n",
            moved_from_jd);
        append_text(w, line);
    }
    append_text(
        w, "# Frame: mean ecliptic and equinox of J2000, as the Minor Planet Center publishes.\n");
    append_validity(w, orbit);
    append_text(
        w, "# Constant elements; only the mean longitude moves, at 36525 n degrees a century.\n");
    char values[element_values_text_size];
    append_text(w, values, element_values_text(elements_of(orbit), values));
    return w.used;
}

bool is_given_name(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        const char c = upper_cased(*name);
        if (!is_kept(c) && c != '-' && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

bool body_file_name(const MpcOrbit& orbit, const char* given_name, char* name,
                    std::size_t name_size) {
    std::size_t length = 0;
    if (given_name != nullptr) {
        // Checked by is_given_name: only upper-casing is left, as orbpos does it.
        length = std::strlen(given_name);
        if (length + sizeof extension > name_size) {
            return false;
        }
        for (std::size_t i = 0; i < length; ++i) {
            name[i] = upper_cased(given_name[i]);
        }
    } else {
        const char* begin = nullptr;
        const char* end = nullptr;
        name_source(orbit, &begin, &end);
        for (const char* c = begin; c < end; ++c) {
            const char upper = upper_cased(*c);
            if (is_kept(upper) && length + sizeof extension < name_size) {
                name[length++] = upper;
            }
        }
    }
    if (length == 0) {
        return false;
    }
    std::memcpy(name + length, extension, sizeof extension);
    return true;
}

} // namespace orbpos
