/*
 * Chains the steps of a load: form the name, find and open the file, read its values.
 */
#include "elements/element_file.hpp"

#include <unistd.h>

namespace orbpos {

ElementFileLoad load_element_file(const char* argument, const SearchList& dirs, ElementFile& file) {
    // Set before the first return, so that close_element_file finds no descriptor to close when
    // the name does not fit.
    file.lookup.fd = -1;
    file.path = nullptr;
    if (!make_element_file_name(argument, file.name, sizeof file.name)) {
        return ElementFileLoad::not_found;
    }
    file.path = find_element_file(file.name, dirs, file.lookup);
    if (file.path == nullptr) {
        return ElementFileLoad::not_found;
    }
    return read_element_set(file.lookup.fd, file.elements) ? ElementFileLoad::loaded
                                                           : ElementFileLoad::too_few_values;
}

void close_element_file(ElementFile& file) {
    if (file.lookup.fd >= 0) {
        close(file.lookup.fd);
        file.lookup.fd = -1;
    }
}

} // namespace orbpos
