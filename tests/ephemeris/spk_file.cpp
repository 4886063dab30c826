/*
 * Lays out a DAF/SPK file in memory and returns its bytes. spk_file_bytes first counts the words
 * of the whole file, since the zero-filled buffer never grows, then writes the comments, the file
 * record and, segment by segment, the data, the summary and the name. Offsets into the buffer are
 * bytes from 0, while the addresses stored in the file are 8-byte words from 1. The comments must
 * go in before the summary record, which writes over the lone end mark that an empty list of lines
 * leaves there.
 */
#include "ephemeris/spk_file.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

// Numbers are copied into the buffer as they lie in memory, with no byte swapping, so only a
// little-endian host matches the LTL-IEEE label.
static_assert(std::endian::native == std::endian::little, "the file is written little-endian");

namespace {

constexpr std::size_t record_bytes = 1024;
constexpr std::size_t words_per_record = 128;
constexpr std::size_t comment_chars_per_record = 1000;
constexpr int double_components = 2;  // ND: start and end of the segment
constexpr int integer_components = 6; // NI: target, centre, frame, type, first and last address
// Two 4-byte integers share one word, rounded up: 2 + (6 + 1) / 2 = 5 words a summary, which gives
// names of 8 x 5 = 40 characters.
constexpr int summary_words = double_components + (integer_components + 1) / 2;
constexpr std::size_t name_chars = std::size_t{8} * summary_words;
// Three control words come before the summaries, so (128 - 3) / 5 = 25 fit; their names take 25 x
// 40 = 1000 of the name record's 1024 bytes.
constexpr std::size_t max_summaries = (words_per_record - 3) / summary_words;
constexpr int frame_j2000 = 1;
constexpr int chebyshev_position_type = 2;

// The characters that tell a file damaged by a text-mode transfer: CR, LF,
// CR LF, CR NUL, a byte with the high bit, and two more between colons.
constexpr char ftp_validation[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";
constexpr std::size_t ftp_offset = 699;

class DafBytes {
  public:
    explicit DafBytes(std::size_t records) : bytes_(records * record_bytes, 0) {}
    // Cuts a longer value at width and pads a shorter one with spaces, so a field cannot spill
    // into its neighbour.
    void text(std::size_t offset, const std::string& value, std::size_t width) {
        std::string padded = value.substr(0, width);
        padded.resize(width, ' ');
        std::memcpy(&bytes_[offset], padded.data(), width);
    }
    void raw(std::size_t offset, const void* data, std::size_t size) {
        std::memcpy(&bytes_[offset], data, size);
    }
    void int32(std::size_t offset, std::int32_t value) { raw(offset, &value, sizeof value); }
    // A double at a word address, counted from 1 as the DAF counts them.
    void word(std::size_t address, double value) {
        raw((address - 1) * sizeof(double), &value, sizeof value);
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

std::size_t comment_records(const std::vector<std::string>& lines) {
    std::size_t chars = 1; // the end-of-text mark
    for (const std::string& line : lines) {
        chars += line.size() + 1;
    }
    // Rounds up: 1000 characters, marks included, take one record and 1001 take two. An empty list
    // takes none, not even for the end mark.
    return lines.empty() ? 0 : (chars + comment_chars_per_record - 1) / comment_chars_per_record;
}

// Lines end in NUL and the text in EOT, 1000 characters to a record.
void write_comments(DafBytes& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\0';
    }
    text += '\4';
    for (std::size_t i = 0; i < text.size(); i += comment_chars_per_record) {
        const std::string part = text.substr(i, comment_chars_per_record);
        // The file record comes first, so the first piece starts at byte 1024 and the second at
        // 2048; the last 24 bytes of each record stay zero.
        file.raw((1 + i / comment_chars_per_record) * record_bytes, part.data(), part.size());
    }
}

void write_file_record(DafBytes& file, const std::string& internal_name, std::size_t summary_record,
                       std::size_t free_address) {
    file.text(0, "DAF/SPK", 8);
    file.int32(8, double_components);
    file.int32(12, integer_components);
    file.text(16, internal_name, 60);
    file.int32(76, static_cast<std::int32_t>(summary_record)); // FWARD
    file.int32(80, static_cast<std::int32_t>(summary_record)); // BWARD
    file.int32(84, static_cast<std::int32_t>(free_address));
    file.text(88, "LTL-IEEE", 8);
    // The text holds a NUL of its own, so its length comes from sizeof, less the closing NUL;
    // strlen would stop short.
    file.raw(ftp_offset, ftp_validation, sizeof ftp_validation - 1);
}

// The summary's integers, two to a double word, after its two doubles.
void write_summary(DafBytes& file, std::size_t address, const Type2Segment& segment,
                   std::size_t first, std::size_t last) {
    file.word(address, segment.start_s);
    file.word(address + 1, segment.end_s);
    const std::int32_t integers[integer_components] = {segment.target,
                                                       segment.center,
                                                       frame_j2000,
                                                       chebyshev_position_type,
                                                       static_cast<std::int32_t>(first),
                                                       static_cast<std::int32_t>(last)};
    // The integers begin at word address + 2, which is byte (address + 1) * 8, and fill three
    // words.
    file.raw((address + 1) * sizeof(double), integers, sizeof integers);
}

std::size_t segment_words(const Type2Segment& segment) {
    return segment.records.size() + 4;
}

} // namespace

std::vector<std::uint8_t> spk_file_bytes(const std::string& internal_name,
                                         const std::vector<std::string>& comment_lines,
                                         const std::vector<Type2Segment>& segments) {
    if (segments.size() > max_summaries) {
        return {};
    }
    // With no comment lines the summary record is record 2, the names are record 3 and the data
    // begin at word 3 x 128 + 1 = 385.
    const std::size_t summary_record = 2 + comment_records(comment_lines);
    std::size_t words = (summary_record + 1) * words_per_record;
    for (const Type2Segment& segment : segments) {
        words += segment_words(segment);
    }
    DafBytes file((words + words_per_record - 1) / words_per_record);
    write_comments(file, comment_lines);
    write_file_record(file, internal_name, summary_record, words + 1);

    const std::size_t summary_address = (summary_record - 1) * words_per_record + 1;
    file.word(summary_address, 0);     // no next summary record
    file.word(summary_address + 1, 0); // no previous one
    file.word(summary_address + 2, static_cast<double>(segments.size()));
    std::size_t address = (summary_record + 1) * words_per_record + 1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Type2Segment& segment = segments[i];
        const std::size_t first = address;
        for (const double value : segment.records) {
            file.word(address++, value);
        }
        // For degree 13 this is 2 + 3 x 14 = 44 words. The four words written next are the
        // directory that segment_words counts; both must change together.
        const std::size_t record_words = 2 + 3 * static_cast<std::size_t>(segment.degree + 1);
        file.word(address++, segment.init_s);
        file.word(address++, segment.interval_s);
        file.word(address++, static_cast<double>(record_words));
        const std::size_t intervals = segment.records.size() / record_words;
        file.word(address++, static_cast<double>(intervals));
        // The address now stands one past the directory, so the segment's last word is address -
        // 1.
        write_summary(file, summary_address + 3 + i * summary_words, segment, first, address - 1);
        file.text(summary_record * record_bytes + i * name_chars, segment.name, name_chars);
    }
    return file.take();
}
