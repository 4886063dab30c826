// A named input of the companion commands, read line by line: a file, or
// standard input for "-", plain text or gzip-compressed (known by its
// first two bytes, 1f 8b, never by its name), with each line's number.
#pragma once

#include <cstddef>
#include <cstdio>

namespace orbpos {

struct GzipSource; // the inflating stream of a compressed input

struct NamedInput {
    const char* label; // the input's name in messages: the path, or "(standard input)"
    std::FILE* file;   // the file as opened (standard input for "-")
    std::FILE* text;   // where the lines are read: file, or its inflated text
    GzipSource* gzip;  // the inflating stream, or null for plain text
    long line_number;  // of the last line read, from 1
    bool owns_file;    // file is closed with the input
    char failure[160]; // why the input could not be read to its end, or empty
};

enum class InputLine {
    line,     // a line is in the buffer
    end,      // no more lines
    too_long, // the line does not fit the buffer; skipped to its end
    nul_byte, // the line holds a NUL byte, so it is no text; skipped
    failed,   // the input cannot be read on (see NamedInput::failure)
};

// Opens path for reading, "-" being standard input; the file is opened once.
//   path   the file's path as given, kept as the label (must outlive input)
// Returns false with errno set if the file cannot be opened; then nothing
// is to be closed.
bool open_named_input(const char* path, NamedInput* input);

// Reads the already open file under the given label, as open_named_input
// would; the file stays open when the input is closed.
void attach_named_input(std::FILE* file, const char* label, NamedInput* input);

// Reads the next line into buffer[0..size-1], without its line feed and any
// carriage returns before it, NUL-terminated, its length in *length; the
// input's line_number counts every line read, good or bad.  A compressed
// input's members follow one another as one text.
InputLine read_input_line(NamedInput& input, char* buffer, std::size_t size, std::size_t* length);

// The wording of a bad line of that kind (too_long, nul_byte), for the
// message "FILE:LINE: reason".
const char* input_line_problem(InputLine kind);

// Writes "command: FILE:LINE: reason" for the input's last line.
void report_input_line(const NamedInput& input, const char* reason);

// Writes "command: FILE: failure" for an input that failed.
void report_input_failure(const NamedInput& input);

// Closes the input (standard input stays open).
void close_named_input(NamedInput& input);

} // namespace orbpos
