// Element files: forming the file name, finding the file, reading its values.
#pragma once

#include "elements/element_set.hpp"
#include "elements/number_text.hpp"

#include <climits>
#include <cstddef>

namespace orbpos {

// Bytes of a file name or a candidate path, terminator included: the host's
// path limit.  A longer name or candidate is not found.
inline constexpr std::size_t path_buffer_size = PATH_MAX;

// The directory separator, appended after a search directory.
inline constexpr char directory_separator = '/';

// Forms the element-file name: argument followed by ".kpl", every byte a-z
// then upper-cased.  Writes it into name[0..name_size) with a terminator.
// Returns false, leaving name empty, if it does not fit.
bool make_element_file_name(const char* argument, char* name, std::size_t name_size);

// The directories searched for an element file, in order: the current
// directory (an empty prefix) and the directory named by ASTRPATH.
struct SearchList {
    const char* entries[2];
    int count;
};

// The search list for an ASTRPATH value; nullptr when the variable is unset,
// which leaves only the current directory.  An empty value gives the current
// directory twice.
SearchList make_search_list(const char* astrpath);

// What a lookup works in and what it finds; owned by the run.
struct ElementFileLookup {
    // The candidate path is built at path_bytes + 1, directly after one
    // separator byte that is not part of the path: it makes an empty prefix
    // look as if it ended in a separator, so the current-directory candidate
    // is the bare name.
    char path_bytes[1 + path_buffer_size];
    int fd; // open for reading on the file found, or -1
};

// Finds the element file called name along dirs.  Returns the first
// candidate path that opens as a file for reading, or nullptr.  The file is
// opened once: the descriptor of that successful open is left in lookup.fd,
// for the caller to read and close, so the file read is the file found.
// The path points into lookup.
const char* find_element_file(const char* name, const SearchList& dirs, ElementFileLookup& lookup);

// What one load of an element file gives; owned by the run.
struct ElementFile {
    char name[path_buffer_size]; // the name looked up, such as MARS.KPL
    ElementFileLookup lookup;    // the path found and the descriptor open on it
    const char* path;            // the path found, into lookup, or nullptr
    ElementSet elements;         // the file's 25 values once loaded
};

enum class ElementFileLoad { loaded, not_found, too_few_values };

// Makes the name from argument (make_element_file_name), finds the file
// along dirs (find_element_file) and reads its 25 values (read_element_set)
// into file.  Returns not_found if the name does not fit or no file is
// found, too_few_values if the file holds fewer than 25 values.  The
// descriptor stays open, so that what is read next (such as the file's
// notes) comes from the same file, until close_element_file.
ElementFileLoad load_element_file(const char* argument, const SearchList& dirs, ElementFile& file);

// Closes the descriptor of a load, if one is open; a second call does nothing.
void close_element_file(ElementFile& file);

// Reads the 25 values of an element file from an open file descriptor.
// Returns true with elements filled, or false (too few values) if the text
// ends or a read fails before the 25th value line.  Stops reading once the
// 25th value is in; nothing behind it is converted.
bool read_element_set(int fd, ElementSet& elements);

// The reader's text rules applied to bytes in memory, fed in pieces of any
// size.  Carriage returns are dropped wherever they stand, byte 1A ends the
// text, a line that begins with "#" is a comment, every other line (an empty
// one too) is a value line whose numeric prefix is its value; only that
// prefix is looked at, so a line of any length costs no memory.
enum class LineState : unsigned char { line_start, comment, number, rest_of_line };

struct ElementParser {
    ElementSet elements;
    NumberScan number;
    int value_count;
    LineState line;
    bool text_ended; // byte 1A was met or all 25 values are in
};

void element_parser_begin(ElementParser& parser);

// Feeds the next bytes of the text.  Returns false once no further bytes
// are wanted: the 25th value is in, or the text has ended.
bool element_parser_feed(ElementParser& parser, const char* bytes, std::size_t length);

// Ends the text; a last line without a line feed counts like any other.
// Returns true if all 25 values were read.
bool element_parser_finish(ElementParser& parser);

} // namespace orbpos
