// The frame of a NAIF Double precision Array File (DAF) as SPK kernels use
// it: the file record, the chain of summary records and the arrays' words,
// read with pread in either IEEE byte order.
//
// A DAF is a sequence of 1024-byte records, numbered from 1.  Record 1, the
// file record, names the kind of file ("DAF/SPK"), the sizes of a summary
// (ND doubles and NI integers), the first and last summary records (FWARD,
// BWARD) and the byte order.  Each summary record holds three doubles (the
// next and previous summary records, 0 at the ends, and the number of
// summaries in it) and then the summaries, each ND doubles and NI 32-bit
// integers packed into ND + (NI + 1) / 2 words; the record after it holds
// the summaries' names, not read here.  Words are addressed from 1, word 1
// being the file's first 8 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbpos {

// The summary of an SPK array (ND = 2, NI = 6).
struct DafSummary {
    double first_s; // first instant covered, TDB seconds past J2000
    double last_s;  // last instant covered, TDB seconds past J2000
    int target;     // NAIF id of the body
    int center;     // NAIF id of its centre
    int frame;      // NAIF id of the frame
    int type;       // SPK data type
    int first_word; // address of the array's first word
    int last_word;  // address of its last word
};

// Reads and checks the file record and every summary record of the open file.
//   fd          the file, read with pread only
//   file_bytes  its size, bytes
//   swap_bytes  set when the file's byte order is not this machine's
//   summaries   the arrays' summaries, in file order
// Returns false with the reason: not a DAF/SPK file, other summary sizes, an
// unknown byte order, a file damaged by a text-mode transfer, a summary
// record past the end of the file, a chain of summary records that loops or
// holds what is no record number or count.
bool read_daf_summaries(int fd, std::int64_t file_bytes, bool* swap_bytes,
                        std::vector<DafSummary>* summaries, std::string* error);

// Reads count words from address first_word (from 1) into words, in this
// machine's byte order.  Returns false with the reason when a word lies
// past the end of the file or the read fails.
bool read_daf_words(int fd, std::int64_t file_bytes, bool swap_bytes, std::int64_t first_word,
                    std::int64_t count, double* words, std::string* error);

} // namespace orbpos
