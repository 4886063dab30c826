// A catalogue's lines read in chunks: big reads, the lines found with
// memchr, so that one thread can feed many that compute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace orbpos {

// Lines a chunk holds at most, and the bytes of their text: an orbit line
// has 202 bytes, so a chunk is full by its line count, rarely by its text.
inline constexpr int chunk_lines_max = 512;
inline constexpr std::size_t chunk_text_bytes = std::size_t{160} * 1024;

// The longest line kept: orbit lines have 202 bytes, and a longer line is no
// orbit line (it is reported, not read).
inline constexpr std::size_t catalogue_line_bytes_max = 1024;

enum class LineProblem : std::uint8_t { none, too_long, nul_byte };

// Consecutive lines of the input.
struct LineChunk {
    long first_line; // the number of its first line, from 1
    int count;
    std::size_t text_used;
    std::uint32_t begin[chunk_lines_max]; // offset of each line in text
    std::uint16_t length[chunk_lines_max];
    LineProblem problem[chunk_lines_max];
    char text[chunk_text_bytes];
};

// The state of reading one input in chunks.
struct ChunkReader {
    std::FILE* file;
    long lines_read;
    bool at_end;             // the file has no more bytes
    bool read_error;         // std::ferror was set
    bool skipping;           // inside a line too long to keep, up to its line feed
    std::size_t start, used; // the unread bytes buffer[start, used)
    char buffer[1 << 20];
};

// Starts reading file (positioned at its start).
void start_chunk_reader(std::FILE* file, ChunkReader* reader);

// Fills chunk with the next lines: each without its line feed and without
// the carriage returns before it; a last line without a line feed counts.
// A line longer than catalogue_line_bytes_max is kept empty with the problem
// too_long, one holding a NUL byte with nul_byte.  Returns false when the
// input has no more lines (chunk->count is then 0).
bool read_chunk(ChunkReader& reader, LineChunk* chunk);

} // namespace orbpos
