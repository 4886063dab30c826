// A catalogue's text in blocks of whole lines: the reading thread only
// reads (and inflates) and finds each block's last line feed; the threads
// that compute split the blocks into lines.
#pragma once

#include <cstddef>
#include <cstdio>

namespace orbpos {

// The bytes of a block: some 1300 orbit lines.
inline constexpr std::size_t block_bytes = std::size_t{256} * 1024;

// The longest line kept, with its carriage returns: orbit lines have 202
// bytes, and a longer line is no orbit line (it is reported, not read), as
// orbpos-import bounds its lines.
inline constexpr std::size_t catalogue_line_bytes_max = 1023;

// The most lines a block holds: far more than a block of orbit lines has,
// so that a block of short lines, each refused, is reported in bounded
// memory.
inline constexpr std::size_t block_lines_max = 2048;

enum class LineProblem : unsigned char { none, too_long, nul_byte };

// Consecutive whole lines of the input.
struct TextBlock {
    // Lines before the text too long to be held in a block: they were
    // skipped while reading, and count as lines too long.
    int skipped_lines;
    bool ends_input;  // the input ends in this block: a last line without a line feed counts
    std::size_t size; // bytes of text
    char text[block_bytes];
};

// The state of reading one input in blocks.
struct BlockReader {
    std::FILE* file;
    bool at_end;     // the file has no more bytes
    bool read_error; // std::ferror was set: the bytes after the last line feed are no line
    int read_errno;  // errno then
    bool skipping;   // inside a line longer than a block, up to its line feed
    std::size_t carried;
    char carry[block_bytes]; // the start of a line the last block could not end
};

// Starts reading file.
void start_block_reader(std::FILE* file, BlockReader* reader);

// Fills block with the next whole lines, at most block_lines_max.  Returns
// false when the input has no more lines.  An interrupted read is retried
// unless a break was asked for; a failed one ends the input at its last
// line feed.
bool read_block(BlockReader& reader, TextBlock* block);

// Walks the lines of a block.
struct LineCursor {
    const TextBlock* block;
    int skipped_left;
    std::size_t at;
};

LineCursor first_line(const TextBlock& block);

// The next line, without its line feed and the carriage returns before it;
// a line longer than catalogue_line_bytes_max or skipped while reading has
// the problem too_long, one holding a NUL byte nul_byte.  Returns false after
// the last line.
bool next_line(LineCursor& cursor, const char** text, std::size_t* length, LineProblem* problem);

// The first block holds any header the rule of next_header_line allows.
inline constexpr int header_marks_lines = 2048; // mpc_header_lines_max

// Which of the first lines of a catalogue are its header, skipped silently.
struct HeaderMarks {
    bool header[header_marks_lines];
};

// The header by the rule of next_header_line (catalogue/mpc_header): the
// lines before the dashes but those with an orbit line's layout, which are
// refused all the same, and those that could not be held whole.
//   block  the catalogue's first block, which holds any header
void mark_header(const TextBlock& block, HeaderMarks* marks);

} // namespace orbpos
