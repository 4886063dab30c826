/*
 * Cuts a file's bytes into lines and packs them into chunks. read_chunk looks for line feeds in
 * the reader's buffer, add_line copies each line found into the chunk, and refill fetches bytes
 * when no line feed is left. start_chunk_reader comes first; the reader then carries the unread
 * bytes and the line count from chunk to chunk.
 */
#include "sky/catalogue_lines.hpp"

#include <cstring>

namespace orbpos {
namespace {

// Reads more bytes behind the unread ones; false at the end of the input.
bool refill(ChunkReader& reader) {
    if (reader.at_end) {
        return false;
    }
    // Moving the unread bytes to the front makes room behind them. read_chunk calls with at most
    // 1024 unread, so fread is never asked for 0 bytes and a result of 0 means the end or an
    // error.
    if (reader.start > 0) {
        std::memmove(reader.buffer, reader.buffer + reader.start, reader.used - reader.start);
        reader.used -= reader.start;
        reader.start = 0;
    }
    const std::size_t got =
        std::fread(reader.buffer + reader.used, 1, sizeof reader.buffer - reader.used, reader.file);
    reader.used += got;
    if (got == 0) {
        reader.at_end = true;
        reader.read_error = std::ferror(reader.file) != 0;
        return false;
    }
    return true;
}

// Adds the line text[0, length) to the chunk.
void add_line(LineChunk* chunk, const char* text, std::size_t length, LineProblem problem) {
    while (length > 0 && text[length - 1] == '\r') {
        --length;
    }
    if (problem == LineProblem::none && std::memchr(text, '\0', length) != nullptr) {
        problem = LineProblem::nul_byte;
    }
    const int slot = chunk->count++;
    chunk->begin[slot] = static_cast<std::uint32_t>(chunk->text_used);
    chunk->problem[slot] = problem;
    // A line with a problem keeps its slot but no text, so slot k still holds line first_line + k.
    if (problem != LineProblem::none) {
        length = 0;
    }
    chunk->length[slot] = static_cast<std::uint16_t>(length);
    std::memcpy(chunk->text + chunk->text_used, text, length);
    chunk->text_used += length;
}

// Stops while a longest line still fits, so add_line copies unchecked: 163840 - 1024 = 162816 text
// bytes still admit a line, 162817 do not.
bool chunk_full(const LineChunk* chunk) {
    return chunk->count == chunk_lines_max ||
           chunk->text_used + catalogue_line_bytes_max > chunk_text_bytes;
}

} // namespace

void start_chunk_reader(std::FILE* file, ChunkReader* reader) {
    reader->file = file;
    reader->lines_read = 0;
    reader->at_end = false;
    reader->read_error = false;
    reader->skipping = false;
    reader->start = 0;
    reader->used = 0;
}

bool read_chunk(ChunkReader& reader, LineChunk* chunk) {
    chunk->first_line = reader.lines_read + 1;
    chunk->count = 0;
    chunk->text_used = 0;
    while (!chunk_full(chunk)) {
        const char* from = reader.buffer + reader.start;
        const std::size_t unread = reader.used - reader.start;
        const char* feed = static_cast<const char*>(std::memchr(from, '\n', unread));
        if (feed == nullptr) {
            // Without its end in the buffer, a line is either too long, or
            // its end is still to be read.
            if (unread > catalogue_line_bytes_max) {
                // Dropped bytes are not yet a line: skipping lasts across refills until the line's
                // end, where it is counted once as too_long.
                reader.skipping = true;
                reader.start = reader.used;
                continue;
            }
            if (refill(reader)) {
                continue;
            }
            if (reader.used > reader.start || reader.skipping) {
                // The last line, without a line feed.
                add_line(chunk, from, unread,
                         reader.skipping ? LineProblem::too_long : LineProblem::none);
                ++reader.lines_read;
                reader.skipping = false;
                reader.start = reader.used;
            }
            break;
        }
        const std::size_t length = static_cast<std::size_t>(feed - from);
        // The carriage return counts here, as add_line strips it later: 1024 bytes and a carriage
        // return are too long.
        const bool too_long = reader.skipping || length > catalogue_line_bytes_max;
        add_line(chunk, from, length, too_long ? LineProblem::too_long : LineProblem::none);
        ++reader.lines_read;
        reader.skipping = false;
        reader.start += length + 1;
    }
    return chunk->count > 0;
}

} // namespace orbpos
