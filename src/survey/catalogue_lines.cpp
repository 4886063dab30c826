/*
 * Cuts an input stream into blocks of whole lines, splits a block into lines, and finds which
 * lines of the first block are a header. read_block puts the tail it carried from the previous
 * call first, reads behind it, and carries whatever follows the last line it hands out. A line too
 * long for a block is dropped but counted in skipped_lines, so line numbers stay right. LineCursor
 * gives those counted lines first, then the text's own. start_block_reader has to come before the
 * first read_block, and one reader serves one input in order.
 */
#include "survey/catalogue_lines.hpp"

#include "base/console_break.hpp"
#include "catalogue/mpc_header.hpp"
#include "catalogue/mpc_orbit.hpp"

#include <cerrno>
#include <cstring>

namespace orbpos {
namespace {

// Returns the bytes read, and sets at_end when there are none. A short read does not end the
// input: the end is learnt from a further call that gets nothing.
std::size_t read_into(BlockReader& reader, char* buffer, std::size_t size) {
    std::size_t got = 0;
    for (;;) {
        got += std::fread(buffer + got, 1, size - got, reader.file);
        if (!std::ferror(reader.file) || errno != EINTR || break_requested()) {
            break;
        }
        std::clearerr(reader.file); // interrupted by no break: read on
        // Bytes that came before the interruption are handed over at once; with none, the loop
        // tries again, since returning 0 would be taken for the end of the input.
        if (got > 0) {
            break;
        }
    }
    if (got == 0) {
        reader.at_end = true;
        reader.read_error = std::ferror(reader.file) != 0;
        reader.read_errno = reader.read_error ? errno : 0;
    }
    return got;
}

// The end of the first block_lines_max lines of text, or nullptr if it has
// fewer.
const char* end_of_most_lines(const char* text, std::size_t size) {
    const char* at = text;
    const char* end = text + size;
    for (std::size_t line = 0; line < block_lines_max; ++line) {
        const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (feed == nullptr) {
            return nullptr;
        }
        at = static_cast<const char*>(feed) + 1;
    }
    // Reached after block_lines_max line feeds, even if nothing follows the last of them.
    return at;
}

// Discards the rest of a line longer than a block, up to its line feed;
// what follows it is kept at the block's start.
void skip_long_line(BlockReader& reader, TextBlock* block) {
    while (reader.skipping && !reader.at_end) {
        const std::size_t got = read_into(reader, block->text, block_bytes);
        const char* feed = static_cast<const char*>(std::memchr(block->text, '\n', got));
        if (feed != nullptr) {
            // For "xx\nab", got is 5 and the feed is at offset 2, so 2 bytes are kept. The regions
            // can overlap, hence memmove.
            const std::size_t kept = got - static_cast<std::size_t>(feed + 1 - block->text);
            std::memmove(block->text, feed + 1, kept);
            block->size = kept;
            reader.skipping = false;
        }
    }
    // The input may end before a line feed is found; the cut line still counts as one skipped
    // line.
    reader.skipping = false;
    ++block->skipped_lines;
}

} // namespace

void start_block_reader(std::FILE* file, BlockReader* reader) {
    reader->file = file;
    reader->at_end = false;
    reader->read_error = false;
    reader->read_errno = 0;
    reader->skipping = false;
    reader->carried = 0;
}

bool read_block(BlockReader& reader, TextBlock* block) {
    block->skipped_lines = 0;
    block->ends_input = false;
    std::memcpy(block->text, reader.carry, reader.carried);
    block->size = reader.carried;
    reader.carried = 0;
    for (;;) {
        if (block->size < block_bytes && !reader.at_end) {
            block->size += read_into(reader, block->text + block->size, block_bytes - block->size);
        }
        const void* last = memrchr(block->text, '\n', block->size);
        if (last != nullptr) {
            // The line limit may end the block before its last feed. 3000 lines of "a\n" make 6000
            // bytes: the first block takes 2048 lines, 4096 bytes, and the other 1904 bytes are
            // carried to the next.
            const char* lines_end = end_of_most_lines(block->text, block->size);
            const char* whole_end =
                lines_end != nullptr ? lines_end : static_cast<const char*>(last) + 1;
            const auto whole = static_cast<std::size_t>(whole_end - block->text);
            reader.carried = block->size - whole;
            std::memcpy(reader.carry, block->text + whole, reader.carried);
            block->size = whole;
            // This can be false for the last block with text, when the end has not been met yet;
            // the next call then returns false.
            block->ends_input = reader.at_end && reader.carried == 0;
            return true;
        }
        // No line feed is left and no more bytes will come, so what remains is a last line without
        // its feed.
        if (reader.at_end) {
            block->ends_input = true;
            if (reader.read_error) {
                block->size = 0; // a line the failure cut is no line
            }
            // A block without text still counts if it has skipped lines to report.
            return block->size > 0 || block->skipped_lines > 0;
        }
        if (block->size == block_bytes) {
            // One line fills the block: it is too long, and skipped.
            reader.skipping = true;
            // The block held no line feed, so no whole line is lost by emptying it, and skipped
            // lines stay ahead of all the block's text.
            block->size = 0;
            skip_long_line(reader, block);
        }
    }
}

LineCursor first_line(const TextBlock& block) {
    return LineCursor{&block, block.skipped_lines, 0};
}

bool next_line(LineCursor& cursor, const char** text, std::size_t* length, LineProblem* problem) {
    const TextBlock& block = *cursor.block;
    // A skipped line's text is gone: it is given as empty, with its problem, so that it still
    // takes up a line number.
    if (cursor.skipped_left > 0) {
        --cursor.skipped_left;
        *text = block.text;
        *length = 0;
        *problem = LineProblem::too_long;
        return true;
    }
    if (cursor.at >= block.size) {
        return false;
    }
    const char* begin = block.text + cursor.at;
    const std::size_t rest = block.size - cursor.at;
    const char* feed = static_cast<const char*>(std::memchr(begin, '\n', rest));
    std::size_t size = feed != nullptr ? static_cast<std::size_t>(feed - begin) : rest;
    // Steps over the feed. After a last line without one, this goes one past block.size, which the
    // >= test above allows for.
    cursor.at += size + 1;
    const std::size_t bytes = size;
    while (size > 0 && begin[size - 1] == '\r') {
        --size;
    }
    *text = begin;
    *length = size;
    *problem = LineProblem::none;
    // Measured with the carriage returns: 1022 characters and two of them make 1024 bytes, too
    // long although length is 1022.
    if (bytes > catalogue_line_bytes_max) {
        *problem = LineProblem::too_long;
    } else if (std::memchr(begin, '\0', size) != nullptr) {
        *problem = LineProblem::nul_byte;
    }
    return true;
}

// mark_header sees one block, so a header of the greatest size must fit in its lines and bytes,
// and each of its lines must have a mark.
static_assert(header_marks_lines == mpc_header_lines_max &&
              mpc_header_lines_max <= static_cast<long>(block_lines_max) &&
              mpc_header_bytes_max <= block_bytes);

// Marks lines provisionally while the scan is undecided, and keeps the marks only if the header's
// end is found. A mark's index counts skipped lines too, in next_line's order.
void mark_header(const TextBlock& block, HeaderMarks* marks) {
    for (bool& mark : marks->header) {
        mark = false;
    }
    MpcHeaderScan scan = {};
    LineCursor cursor = first_line(block);
    const char* text = nullptr;
    std::size_t length = 0;
    LineProblem problem = LineProblem::none;
    for (int i = 0; i < header_marks_lines && next_line(cursor, &text, &length, &problem); ++i) {
        const bool whole = problem == LineProblem::none;
        switch (next_header_line(scan, text, length, !whole)) {
        case HeaderLine::undecided: {
            // A line with an orbit's layout stays unmarked, so it is not passed over silently even
            // inside a header.
            const MpcLineKind kind = whole ? mpc_line_kind(text, length) : MpcLineKind::other;
            marks->header[i] =
                whole && kind != MpcLineKind::minor_planet && kind != MpcLineKind::comet;
            break;
        }
        case HeaderLine::header_end:
            marks->header[i] = true;
            return;
        // The lines marked so far were no header after all, so their marks are taken back.
        case HeaderLine::no_header:
        case HeaderLine::after:
            for (bool& mark : marks->header) {
                mark = false;
            }
            return;
        }
    }
    // The block ended before a verdict: the input has no header.
    for (bool& mark : marks->header) {
        mark = false;
    }
}

} // namespace orbpos
