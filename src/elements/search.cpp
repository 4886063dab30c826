#include "driver/console_break.hpp"
#include "elements/element_file.hpp"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

// The candidate path is built directly after one separator byte that is not
// part of the path: it makes an empty prefix look as if it ended in a
// separator, so the current-directory candidate is the bare name.
char candidate_buffer[1 + path_buffer_size] = {directory_separator};
char* const candidate = candidate_buffer + 1;

// The best case-insensitive match found so far in one directory.
char matched_leaf[NAME_MAX + 1];

// Opens path for reading and closes it at once.  A directory does not count.
bool opens_as_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat status = {};
    const bool is_file = fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
    close(fd);
    return is_file;
}

// Writes directory, a separator unless it already ends in one, and name into
// the candidate buffer.  Returns false if the path does not fit.
bool build_candidate(const char* directory, const char* name) {
    const std::size_t directory_length = std::strlen(directory);
    const std::size_t name_length = std::strlen(name);
    if (directory_length >= path_buffer_size) {
        return false;
    }
    std::memcpy(candidate, directory, directory_length);
    std::size_t length = directory_length;
    if (candidate_buffer[length] != directory_separator) { // the byte before the end
        candidate[length++] = directory_separator;
    }
    if (length + name_length >= path_buffer_size) {
        return false;
    }
    std::memcpy(candidate + length, name, name_length + 1);
    return true;
}

bool equal_ignoring_ascii_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const auto x = static_cast<unsigned char>(*a);
        const auto y = static_cast<unsigned char>(*b);
        const auto lower_x = (x >= 'A' && x <= 'Z') ? x - 'A' + 'a' : x;
        const auto lower_y = (y >= 'A' && y <= 'Z') ? y - 'A' + 'a' : y;
        if (lower_x != lower_y) {
            return false;
        }
    }
    return *a == *b;
}

// Opens the directory that holds the candidate: "." for a bare name.
DIR* open_candidate_directory(char* last_separator) {
    if (last_separator == nullptr) {
        return opendir(".");
    }
    if (last_separator == candidate) {
        return opendir("/");
    }
    *last_separator = '\0';
    DIR* const directory = opendir(candidate);
    *last_separator = directory_separator;
    return directory;
}

// Looks in the candidate's directory for a file whose name equals the
// candidate's last component ignoring ASCII case; the bytewise smallest such
// name that opens as a file wins.  On success the candidate holds its path;
// otherwise it is left as it was.
bool match_ignoring_case() {
    char* const last_separator = std::strrchr(candidate, directory_separator);
    char* const leaf = last_separator != nullptr ? last_separator + 1 : candidate;
    const std::size_t leaf_size = std::strlen(leaf) + 1;
    if (leaf_size > sizeof matched_leaf) {
        return false;
    }
    DIR* const directory = open_candidate_directory(last_separator);
    if (directory == nullptr) {
        return false;
    }
    char wanted_leaf[NAME_MAX + 1];
    std::memcpy(wanted_leaf, leaf, leaf_size);
    matched_leaf[0] = '\0';
    while (const dirent* entry = readdir(directory)) {
        if (break_requested()) {
            break;
        }
        const bool better =
            equal_ignoring_ascii_case(entry->d_name, wanted_leaf) &&
            (matched_leaf[0] == '\0' || std::strcmp(entry->d_name, matched_leaf) < 0);
        if (!better) {
            continue;
        }
        // A name equal ignoring case has the leaf's length, so it fits in its place.
        std::memcpy(leaf, entry->d_name, leaf_size);
        if (opens_as_file(candidate)) {
            std::memcpy(matched_leaf, entry->d_name, leaf_size);
        }
        std::memcpy(leaf, wanted_leaf, leaf_size);
    }
    closedir(directory);
    if (matched_leaf[0] == '\0') {
        return false;
    }
    std::memcpy(leaf, matched_leaf, leaf_size);
    return true;
}

} // namespace

SearchList make_search_list(const char* astrpath) {
    SearchList dirs = {{"", astrpath}, astrpath == nullptr ? 1 : 2};
    return dirs;
}

const char* find_element_file_along(const char* name, const SearchList& dirs) {
    for (int i = 0; i < dirs.count && !break_requested(); ++i) {
        if (!build_candidate(dirs.entries[i], name)) {
            continue;
        }
        if (opens_as_file(candidate) || match_ignoring_case()) {
            return candidate;
        }
    }
    return nullptr;
}

const char* find_element_file(const char* name) {
    static bool searched_before = false;
    static SearchList dirs;
    if (!searched_before) {
        dirs = make_search_list(std::getenv("ASTRPATH"));
        searched_before = true;
    }
    return find_element_file_along(name, dirs);
}

} // namespace orbpos
