/*
 * Looks up an observatory code in the first list file that can be opened, reading the file whole
 * into memory before searching it. The search path's directories come before the places relative
 * to the executable. The result carries the path of the list opened, so a caller can name it even
 * when the code is not listed or the file cannot be read.
 */
#include "sky/observatory_list.hpp"

#include "base/executable_directory.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orbpos {
namespace {

// The descriptor of the first list found along the search list (in each
// directory the html page, then the text), then of the
// installed one, with its path in result; -1 where there is none.
int open_list(const char* astrpath, SiteCodeResult& result) {
    const SearchList dirs = make_search_list(astrpath);
    for (int i = 0; i < dirs.count; ++i) {
        // A search list of one directory makes both names be tried there before the next
        // directory. Searching the whole list name by name would let a page in a later directory
        // win over a text in an earlier one.
        const SearchList one = {{dirs.entries[i], nullptr}, 1};
        for (const char* name : {observatory_list_html_name, observatory_list_text_name}) {
            // Cleared before each try, so a descriptor from an earlier try cannot be taken for
            // this one.
            result.lookup.fd = -1;
            const char* path = find_element_file(name, one, result.lookup);
            if (path != nullptr) {
                (void)std::snprintf(result.path, sizeof result.path, "%s", path);
                return result.lookup.fd;
            }
        }
    }
    const std::string directory = executable_directory();
    if (directory.empty()) {
        // Without the executable's directory neither of the remaining places can be formed.
        return -1;
    }
    const std::string installed =
        directory + installed_observatory_list_dir + observatory_list_text_name;
    const std::string beside = directory + "/" + observatory_list_text_name;
    for (const std::string* place : {&installed, &beside}) {
        const int fd = open(place->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            (void)std::snprintf(result.path, sizeof result.path, "%s", place->c_str());
            return fd;
        }
    }
    return -1;
}

// Reads the whole file, at most observatory_list_bytes_max bytes.
std::unique_ptr<char[]> read_list(int fd, std::size_t* size) {
    struct stat status = {};
    // Only a regular file has a size to allocate by, so a directory or a pipe is refused here, as
    // is a file over the limit.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::size_t>(status.st_size) > observatory_list_bytes_max) {
        return nullptr;
    }
    const std::size_t capacity = static_cast<std::size_t>(status.st_size);
    // A failed allocation gives nullptr, reported as an unreadable list, and not an exception. The
    // text is not closed by a NUL; its size bounds it.
    std::unique_ptr<char[]> text(new (std::nothrow) char[capacity + 1]);
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t used = 0;
    // One read may return less than asked, so the loop goes on to the size found above. Bytes
    // added to the file since then are left out.
    while (used < capacity) {
        const ssize_t got = read(fd, text.get() + used, capacity - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // a file that shrank is read as far as it goes
        }
        used += static_cast<std::size_t>(got);
    }
    *size = used;
    return text;
}

} // namespace

SiteCodeLookup look_up_site_code(const char* code, const char* astrpath, SiteCodeResult& result) {
    // Emptied first, so the path stays empty where no list is found.
    result.path[0] = '\0';
    const int fd = open_list(astrpath, result);
    if (fd < 0) {
        return SiteCodeLookup::no_list;
    }
    std::size_t size = 0;
    const std::unique_ptr<char[]> text = read_list(fd, &size);
    // The descriptor is owned here once open_list returns it, and is closed before the text is
    // tested so that both outcomes release it.
    close(fd);
    if (text == nullptr) {
        return SiteCodeLookup::unreadable;
    }
    return find_observatory_code(text.get(), size, code, &result.entry)
               ? SiteCodeLookup::found
               : SiteCodeLookup::not_listed;
}

} // namespace orbpos
