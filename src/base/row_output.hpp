// Rows of text on standard output, for the commands that write one row
// after another (orbpos-table, orbpos-sky): a row is a run of bytes ended
// by '\n', and the output never ends inside one.
//
// A break (recorded by console_break) is heard only while the writing
// waits for standard output to take bytes: one that comes then ends the
// writing at the next whole row, however many breaks follow.  One that
// came before the writing began, or comes while a write is taken at once,
// leaves the text to be written whole, so that the rows computed before a
// break go out.
#pragma once

#include <cstddef>

namespace orbpos {

// What became of rows handed to standard output.
enum class WriteResult { written, failed, broken_pipe, interrupted };

// Writes the rows text[0, size) on standard output, going on where a
// signal other than a break interrupts a write.
//   written  bytes written, *written == size when all were; on a break
//            they end with a whole row
//   error    errno of a failed write (EIO for a write of nothing)
// A failed write may leave a row cut; a closed pipe is broken_pipe.
WriteResult write_rows(const char* text, std::size_t size, std::size_t* written, int* error);

// Bytes gathered before they are written: memory does not grow with the
// rows, and a write takes many rows at a time.
inline constexpr std::size_t row_block_bytes = std::size_t{1} << 20;

struct RowOutput {
    std::size_t used; // bytes gathered in block
    int error;        // errno of a failed write
    char block[row_block_bytes];
};

// Room for `bytes` more in out.block, what is gathered written out first
// if needed.
WriteResult reserve_rows(RowOutput& out, std::size_t bytes);

// Writes out what is gathered (write_rows).  On success out.used is 0; on a
// break or a failure what was not written moves to the front of the block.
WriteResult flush_rows(RowOutput& out);

} // namespace orbpos
