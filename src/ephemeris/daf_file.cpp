/*
 * Reads the segment summaries and the raw words of a DAF/SPK file through a descriptor, using
 * pread so that the descriptor's own position does not move. read_daf_summaries checks the file
 * record, learns the byte order from it and follows the linked summary records to the end of their
 * chain. The byte order flag it stores must be passed on to read_daf_words for the same file.
 * Records and words are both numbered from 1. Both functions return false on failure, with the
 * reason in *error.
 */
#include "ephemeris/daf_file.hpp"

#include "base/constants.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace orbpos {

namespace {

constexpr int daf_words_per_record = daf_record_bytes / 8;

// The layout of the file record, byte offsets.
constexpr std::size_t id_word_offset = 0; // 8 characters, "DAF/SPK "
constexpr std::size_t nd_offset = 8;      // ND, 32-bit integer
constexpr std::size_t ni_offset = 12;     // NI
constexpr std::size_t fward_offset = 76;  // first summary record
constexpr std::size_t bward_offset = 80;  // last summary record
constexpr std::size_t format_offset = 88; // 8 characters, "LTL-IEEE" or "BIG-IEEE"

// The SPK summary: 2 doubles and 6 integers, 5 words.
constexpr int spk_nd = 2;
constexpr int spk_ni = 6;
// Two 32-bit integers share a word and an odd one would still take a whole word, hence the
// rounding up: 2 + (6 + 1) / 2 = 5, or 40 bytes.
constexpr int summary_words = spk_nd + (spk_ni + 1) / 2;
// The summary record's three control words, then as many summaries as fit.
constexpr int control_words = 3;
// With the 1024-byte records of a DAF this is (128 - 3) / 5 = 25.
constexpr int most_summaries_per_record = (daf_words_per_record - control_words) / summary_words;

// Written into the file record so that a transfer that rewrites line ends
// or drops the high bit can be told: CR, LF, CR LF, CR NUL, 0x81, 0x10 0xCE
// between the markers.
constexpr char ftp_check[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";
// Only the literal's own terminator is taken off, which leaves 28 bytes. strlen would stop at the
// NUL inside the string.
constexpr std::size_t ftp_check_bytes = sizeof ftp_check - 1;
constexpr std::size_t ftp_marker_bytes = 7; // "FTPSTR:"

bool host_is_little_endian() {
    const std::uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Copying with memcpy lets bytes have any alignment, and the swap is done on the unsigned form
// before the bits are taken as a signed number.
std::int32_t int_at(const unsigned char* bytes, bool swap_bytes) {
    std::uint32_t raw = 0;
    std::memcpy(&raw, bytes, sizeof raw);
    if (swap_bytes) {
        raw = __builtin_bswap32(raw);
    }
    std::int32_t value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// The swap happens while the bits are still an integer, so a reversed pattern is never handled as
// a double.
double double_at(const unsigned char* bytes, bool swap_bytes) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, bytes, sizeof raw);
    if (swap_bytes) {
        raw = __builtin_bswap64(raw);
    }
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Reads record number (from 1) whole, or says it lies past the end.
bool read_record(int fd, std::int64_t file_bytes, std::int64_t number, unsigned char* bytes,
                 std::string* error) {
    // The division drops a partial record at the end, so only whole records can be read. The bound
    // also keeps the offset computed below within the file's size.
    if (number < 1 || number > file_bytes / daf_record_bytes) {
        *error = "truncated: record " + std::to_string(number) + " past the end of the file";
        return false;
    }
    const off_t offset = static_cast<off_t>((number - 1) * daf_record_bytes);
    std::size_t done = 0;
    // pread may deliver less than was asked for, so the loop goes on from the bytes already done.
    // A result of 0 means the file ended earlier than file_bytes said.
    while (done < static_cast<std::size_t>(daf_record_bytes)) {
        const ssize_t got =
            pread(fd, bytes + done, daf_record_bytes - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            *error = got < 0 ? std::string("read error: ") + std::strerror(errno)
                             : "truncated: record " + std::to_string(number) +
                                   " past the end of the file";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The characters as a message can show them: anything unprintable as '?'.
std::string printable(const unsigned char* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += bytes[i] >= 0x20 && bytes[i] < 0x7f ? static_cast<char>(bytes[i]) : '?';
    }
    return text;
}

// The format word is text, so it can be compared before the byte order is known. Swapping is
// needed just when the file's order differs from the host's: LTL-IEEE on a little-endian host
// gives false, BIG-IEEE there gives true.
bool read_byte_order(const unsigned char* record, bool* swap_bytes, std::string* error) {
    const bool little = host_is_little_endian();
    if (std::memcmp(record + format_offset, "LTL-IEEE", 8) == 0) {
        *swap_bytes = !little;
        return true;
    }
    if (std::memcmp(record + format_offset, "BIG-IEEE", 8) == 0) {
        *swap_bytes = little;
        return true;
    }
    *error = "byte order \"" + printable(record + format_offset, 8) +
             "\" is not read (only LTL-IEEE and BIG-IEEE)";
    return false;
}

// A text-mode transfer shifts or changes the check string's bytes: where its
// marker appears, the whole string must follow it unchanged.
bool check_ftp_string(const unsigned char* record, std::string* error) {
    const std::size_t record_bytes = daf_record_bytes;
    for (std::size_t at = 0; at + ftp_marker_bytes <= record_bytes; ++at) {
        if (std::memcmp(record + at, ftp_check, ftp_marker_bytes) != 0) {
            continue;
        }
        // The length is tested first so that a marker close to the record's end does not make
        // memcmp read beyond the record.
        if (at + ftp_check_bytes > record_bytes ||
            std::memcmp(record + at, ftp_check, ftp_check_bytes) != 0) {
            *error = "damaged by a text-mode transfer (its FTP check string differs)";
            return false;
        }
        return true;
    }
    // A record without the marker passes, as there is nothing to compare.
    return true;
}

// Checks record 1 and yields the start of the summary chain, which is 0 when the file has no
// summary records.
bool read_file_record(int fd, std::int64_t file_bytes, bool* swap_bytes,
                      std::int64_t* first_summary_record, std::string* error) {
    std::array<unsigned char, daf_record_bytes> record{};
    if (file_bytes < 8) {
        *error = "not a DAF/SPK file";
        return false;
    }
    // The first eight bytes are looked at alone, so that a short file of another kind is reported
    // as not a DAF/SPK file instead of as truncated.
    const ssize_t got = pread(fd, record.data(), 8, 0);
    if (got != 8 || std::memcmp(record.data() + id_word_offset, "DAF/SPK", 7) != 0 ||
        (record[7] != ' ' && record[7] != '\0')) {
        *error = "not a DAF/SPK file";
        return false;
    }
    // The order matters: the whole record must be in memory before its format word is read, and
    // the integers below can be decoded only once swap_bytes is set. Transfer damage is looked for
    // before those integers, so that it is reported as such and not as odd counts.
    if (!read_record(fd, file_bytes, 1, record.data(), error) ||
        !read_byte_order(record.data(), swap_bytes, error) ||
        !check_ftp_string(record.data(), error)) {
        return false;
    }
    const std::int32_t nd = int_at(record.data() + nd_offset, *swap_bytes);
    const std::int32_t ni = int_at(record.data() + ni_offset, *swap_bytes);
    if (nd != spk_nd || ni != spk_ni) {
        *error = "summaries of " + std::to_string(nd) + " doubles and " + std::to_string(ni) +
                 " integers are not those of an SPK file (2 and 6)";
        return false;
    }
    const std::int64_t records = file_bytes / daf_record_bytes;
    const std::int32_t fward = int_at(record.data() + fward_offset, *swap_bytes);
    const std::int32_t bward = int_at(record.data() + bward_offset, *swap_bytes);
    // Record 1 is the file record itself and cannot hold summaries. Zero stands for an empty
    // chain, so the first and last numbers must both be zero or both be nonzero.
    if (fward < 0 || bward < 0 || fward == 1 || bward == 1 || (fward == 0) != (bward == 0)) {
        *error = "the file record's summary records " + std::to_string(fward) + " and " +
                 std::to_string(bward) + " are no records of summaries";
        return false;
    }
    if (fward > records || bward > records) {
        *error = "truncated: record " + std::to_string(fward > records ? fward : bward) +
                 " past the end of the file";
        return false;
    }
    *first_summary_record = fward;
    return true;
}

// A control word of a summary record: a whole number in [0, most].
bool control_number(double word, std::int64_t most, std::int64_t* number) {
    // The range test is written as a negation so that a NaN fails it, and it comes before the cast
    // because converting an out-of-range double to an integer is undefined. 25.0 passes where most
    // is 25; 2.5 and 26.0 do not.
    if (!(word >= 0 && word <= static_cast<double>(most)) || word != std::floor(word)) {
        return false;
    }
    *number = static_cast<std::int64_t>(word);
    return true;
}

// The two doubles take bytes 0 to 15 and the six integers bytes 16 to 39, which fills the 40 bytes
// of a summary.
DafSummary summary_at(const unsigned char* bytes, bool swap_bytes) {
    DafSummary summary{};
    summary.first_s = double_at(bytes, swap_bytes);
    summary.last_s = double_at(bytes + 8, swap_bytes);
    const unsigned char* ints = bytes + sizeof(double) * spk_nd;
    summary.target = int_at(ints, swap_bytes);
    summary.center = int_at(ints + 4, swap_bytes);
    summary.frame = int_at(ints + 8, swap_bytes);
    summary.type = int_at(ints + 12, swap_bytes);
    summary.first_word = int_at(ints + 16, swap_bytes);
    summary.last_word = int_at(ints + 20, swap_bytes);
    return summary;
}

} // namespace

// The list is emptied first and then grows record by record, so after a failure it may still hold
// the summaries of earlier records. A chain that starts at 0 gives an empty list and success.
bool read_daf_summaries(int fd, std::int64_t file_bytes, bool* swap_bytes,
                        std::vector<DafSummary>* summaries, std::string* error) {
    summaries->clear();
    std::int64_t number = 0;
    if (!read_file_record(fd, file_bytes, swap_bytes, &number, error)) {
        return false;
    }
    // Each record is visited once: a chain that comes back to one loops.
    const std::int64_t records = file_bytes / daf_record_bytes;
    // The extra element lets record numbers, which start at 1, be used directly as indexes.
    std::vector<bool> visited(static_cast<std::size_t>(records) + 1, false);
    std::array<unsigned char, daf_record_bytes> record{};
    while (number != 0) {
        // This must come before visited is indexed, since a next number may be as large as
        // INT32_MAX.
        if (number > records) {
            *error = "truncated: record " + std::to_string(number) + " past the end of the file";
            return false;
        }
        if (visited[static_cast<std::size_t>(number)]) {
            *error = "the chain of summary records loops at record " + std::to_string(number);
            return false;
        }
        visited[static_cast<std::size_t>(number)] = true;
        if (!read_record(fd, file_bytes, number, record.data(), error)) {
            return false;
        }
        std::int64_t next = 0;
        std::int64_t count = 0;
        // A next record past the end is read, and so refused, as truncation.
        const bool next_read =
            control_number(double_at(record.data(), *swap_bytes), INT32_MAX, &next);
        // A next number of 0 is accepted here and ends the loop; 1 would lead back to the file
        // record.
        if (!next_read || next == 1) {
            *error = "summary record " + std::to_string(number) +
                     ": its next record is no record of the file";
            return false;
        }
        // The count is the third control word, at byte 16. Limiting it to what fits in a record
        // keeps the summary offsets below inside the buffer.
        if (!control_number(double_at(record.data() + 16, *swap_bytes), most_summaries_per_record,
                            &count)) {
            *error = "summary record " + std::to_string(number) +
                     ": its count of summaries is not one of 0 to " +
                     std::to_string(most_summaries_per_record);
            return false;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            // Summary 0 starts at byte 8 * 3 = 24 and summary 1 at 8 * (3 + 5) = 64. The 25th
            // starts at 984 and ends exactly at byte 1024.
            const std::size_t at =
                static_cast<std::size_t>(8 * (control_words + summary_words * i));
            summaries->push_back(summary_at(record.data() + at, *swap_bytes));
        }
        number = next;
    }
    return true;
}

// Fills words, which must have room for count doubles, with the file's words from first_word on.
// The bytes go straight into that array, so a failed read can leave it partly overwritten. A count
// of 0 at a valid position succeeds without reading.
bool read_daf_words(int fd, std::int64_t file_bytes, bool swap_bytes, std::int64_t first_word,
                    std::int64_t count, double* words, std::string* error) {
    // The count is subtracted from the file's size rather than added to first_word, so a huge
    // count cannot overflow the comparison. In a file of 512 words, 3 words from 510 pass (509 >
    // 509 is false) and 4 are refused (509 > 508).
    if (first_word < 1 || count < 0 || first_word - 1 > file_bytes / 8 - count) {
        *error = "truncated: words " + std::to_string(first_word) + " to " +
                 std::to_string(first_word + count - 1) + " past the end of the file";
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    const std::size_t wanted = static_cast<std::size_t>(count) * 8;
    const off_t offset = static_cast<off_t>((first_word - 1) * 8);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t got =
            pread(fd, bytes + done, wanted - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            *error = got < 0 ? std::string("read error: ") + std::strerror(errno)
                             : std::string("truncated: the file ends inside an array");
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    // Swapping waits until everything has arrived, because a short read can end in the middle of a
    // word.
    if (swap_bytes) {
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint64_t raw = 0;
            std::memcpy(&raw, bytes + 8 * i, sizeof raw);
            raw = __builtin_bswap64(raw);
            std::memcpy(bytes + 8 * i, &raw, sizeof raw);
        }
    }
    return true;
}

} // namespace orbpos
