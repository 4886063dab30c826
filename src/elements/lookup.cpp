#include "elements/element_file.hpp"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

char* candidate_of(ElementFileLookup& lookup) {
    return lookup.path_bytes + 1;
}

// Opens path for reading.  Returns the descriptor, or -1 if it does not open
// or is a directory.
int open_as_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat status = {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes directory, a separator unless it already ends in one, and name into
// the candidate buffer.  Returns false if the path does not fit.
bool build_candidate(ElementFileLookup& lookup, const char* directory, const char* name) {
    char* const candidate = candidate_of(lookup);
    const std::size_t directory_length = std::strlen(directory);
    const std::size_t name_length = std::strlen(name);
    if (directory_length >= path_buffer_size) {
        return false;
    }
    std::memcpy(candidate, directory, directory_length);
    candidate[directory_length] = '\0';
    std::size_t length = directory_length;
    if (lookup.path_bytes[length] != directory_separator) { // the byte before the end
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
DIR* open_candidate_directory(char* candidate, char* last_separator) {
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

// Takes fd as the best match so far, closing the one it replaces.
void keep_match(ElementFileLookup& lookup, int fd, char* matched_leaf, const char* leaf,
                std::size_t leaf_size) {
    if (lookup.fd >= 0) {
        close(lookup.fd);
    }
    lookup.fd = fd;
    std::memcpy(matched_leaf, leaf, leaf_size);
}

// Looks in the candidate's directory for a file whose name equals the
// candidate's last component ignoring ASCII case; the bytewise smallest such
// name that opens as a file wins.  On success the candidate holds its path
// and lookup.fd is open on it; otherwise the candidate is left as it was.
bool match_ignoring_case(ElementFileLookup& lookup) {
    char* const candidate = candidate_of(lookup);
    char* const last_separator = std::strrchr(candidate, directory_separator);
    char* const leaf = last_separator != nullptr ? last_separator + 1 : candidate;
    const std::size_t leaf_size = std::strlen(leaf) + 1;
    char wanted_leaf[NAME_MAX + 1];
    char matched_leaf[NAME_MAX + 1] = "";
    if (leaf_size > sizeof wanted_leaf) {
        return false;
    }
    DIR* const directory = open_candidate_directory(candidate, last_separator);
    if (directory == nullptr) {
        return false;
    }
    std::memcpy(wanted_leaf, leaf, leaf_size);
    while (const dirent* entry = readdir(directory)) {
        const bool better =
            equal_ignoring_ascii_case(entry->d_name, wanted_leaf) &&
            (matched_leaf[0] == '\0' || std::strcmp(entry->d_name, matched_leaf) < 0);
        if (!better) {
            continue;
        }
        // A name equal ignoring case has the leaf's length, so it fits in its place.
        std::memcpy(leaf, entry->d_name, leaf_size);
        const int fd = open_as_file(candidate);
        if (fd >= 0) {
            keep_match(lookup, fd, matched_leaf, entry->d_name, leaf_size);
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

const char* find_element_file(const char* name, const SearchList& dirs, ElementFileLookup& lookup) {
    lookup.path_bytes[0] = directory_separator;
    lookup.fd = -1;
    for (int i = 0; i < dirs.count; ++i) {
        if (!build_candidate(lookup, dirs.entries[i], name)) {
            continue;
        }
        lookup.fd = open_as_file(candidate_of(lookup));
        if (lookup.fd >= 0 || match_ignoring_case(lookup)) {
            return candidate_of(lookup);
        }
    }
    return nullptr;
}

} // namespace orbpos
