// One line of a text input into a bounded buffer, for the companion
// commands that read tables and catalogues line by line.
#pragma once

#include <cstddef>
#include <cstdio>

namespace orbpos {

enum class TextLine {
    line,     // a line is in the buffer
    end,      // no more lines (or a read error: see std::ferror)
    too_long, // the line does not fit; the rest of it has been skipped
    nul_byte, // the line holds a NUL byte, so it is no text; skipped
};

// Reads the next line of input into buffer[0..size-1], without its '\n' and
// NUL-terminated, its length in *length.  A last line without '\n' counts.
// A line of size or more characters is too_long, one holding a NUL byte is
// nul_byte (a C string of it would silently drop what follows the NUL).
TextLine read_text_line(std::FILE* input, char* buffer, std::size_t size, std::size_t* length);

} // namespace orbpos
