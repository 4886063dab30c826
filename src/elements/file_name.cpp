/*
 * Builds the element-file name in the caller's buffer, upper-casing the whole argument, any
 * directory part included.
 */
#include "elements/element_file.hpp"

#include <cstring>

namespace orbpos {
namespace {

constexpr char extension[] = ".kpl";

char upper_cased(char byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}

} // namespace

bool make_element_file_name(const char* argument, char* name, std::size_t name_size) {
    const std::size_t argument_length = std::strlen(argument);
    // The size of extension counts its terminator, hence the - 1: "mars" gives 4 + 5 - 1 = 8 for
    // MARS.KPL, which needs a buffer of at least 9 bytes.
    const std::size_t name_length = argument_length + sizeof extension - 1;
    if (name_size == 0 || name_length >= name_size) {
        if (name_size > 0) {
            name[0] = '\0';
        }
        return false;
    }
    std::memcpy(name, argument, argument_length);
    std::memcpy(name + argument_length, extension, sizeof extension);
    for (std::size_t i = 0; i < name_length; ++i) {
        name[i] = upper_cased(name[i]);
    }
    return true;
}

} // namespace orbpos
