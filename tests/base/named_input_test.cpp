// A named input read line by line: plain and gzip-compressed text, the
// bad lines and the inputs that cannot be read to their end.
#include "base/named_input.hpp"

#include "support/gzip_bytes.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orbpos::InputLine;

using orbpos_test::gzip_bytes;

// Lines of a text that compress poorly, so a cut falls inside the data.
std::string numbered_lines(int count) {
    std::string text;
    unsigned state = 12345;
    for (int i = 1; i <= count; ++i) {
        state = state * 1103515245U + 12345U;
        text += "line " + std::to_string(i) + " " + std::to_string(state) + "\n";
    }
    return text;
}

struct Read {
    std::vector<std::string> lines; // the good lines
    std::vector<long> bad_line_numbers;
    // If the input cannot be opened this stays at line, which is neither of the two endings the
    // tests expect.
    InputLine last = InputLine::line; // end or failed
    std::string failure;
};

Read read_all(const std::string& bytes) {
    // The directory must outlive the reading, so it is declared before the input and goes away
    // only after the input is closed.
    const orbpos_test::TempDir dir;
    const std::string path = dir.write("input", bytes);
    orbpos::NamedInput input;
    Read read;
    if (!orbpos::open_named_input(path.c_str(), &input)) {
        ADD_FAILURE() << "cannot open " << path;
        return read;
    }
    // With the closing NUL byte, 63 characters fit, so the line of 100 x's below is too long for
    // it.
    char buffer[64];
    std::size_t length = 0;
    for (;;) {
        read.last = orbpos::read_input_line(input, buffer, sizeof buffer, &length);
        if (read.last == InputLine::end || read.last == InputLine::failed) {
            break;
        }
        if (read.last == InputLine::line) {
            read.lines.emplace_back(buffer, length);
        } else {
            // What is left here is a bad line. It does not stop the reading, and line_number is
            // taken at once because the next call moves it on.
            read.bad_line_numbers.push_back(input.line_number);
        }
    }
    read.failure = input.failure;
    orbpos::close_named_input(input);
    return read;
}

TEST(NamedInput, PlainAndCompressedText) {
    // The first member ends without a line feed, so its "b" joins the "c" of the second to make
    // the line "bc": the end of a member is not the end of a line.
    const std::string two_members = gzip_bytes("a\nb") + gzip_bytes("c\r\n");
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::vector<long> bad_lines;
        const char* why;
    };
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}, {}, "plain text"},
        {"a\r\nb\r\r\n", {"a", "b"}, {}, "carriage returns before the line feeds"},
        {"a\nb", {"a", "b"}, {}, "a last line without a line feed"},
        {"", {}, {}, "an empty file"},
        {"\x1f", {"\x1f"}, {}, "one byte that begins the gzip magic, alone"},
        {"\x1fx\nb\n", {"\x1fx", "b"}, {}, "plain text that begins with the magic's first byte"},
        {"\x8b\x1f\n", {"\x8b\x1f"}, {}, "the magic's bytes the other way round"},
        {std::string("a\nb\0c\nd\n", 8), {"a", "d"}, {2}, "a NUL byte"},
        {"a\n" + std::string(100, 'x') + "\nd\n", {"a", "d"}, {2}, "a line too long"},
        {gzip_bytes("a\r\nb\n"), {"a", "b"}, {}, "a gzip member"},
        {gzip_bytes(""), {}, {}, "a gzip member of nothing"},
        {two_members, {"a", "bc"}, {}, "two members, one text"},
        {gzip_bytes("a\n") + std::string(4000, '\0'), {"a"}, {}, "zero bytes after a member"},
        {gzip_bytes("a\n") + std::string(70000, '\0'),
         {"a"},
         {},
         "more zero bytes than one read takes"},
        {gzip_bytes(std::string("a\n\0\nb\n", 6)),
         {"a", "b"},
         {2},
         "a NUL byte in a compressed text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = read_all(c.bytes);
        EXPECT_EQ(InputLine::end, read.last);
        EXPECT_EQ("", read.failure);
        EXPECT_EQ(c.lines, read.lines);
        EXPECT_EQ(c.bad_lines, read.bad_line_numbers);
    }
}

TEST(NamedInput, CompressedInputsThatFail) {
    const std::string text = numbered_lines(2000);
    const std::string whole = gzip_bytes(text);
    std::string flipped = whole;
    // XOR with a nonzero value always changes the byte, whatever it was, and the middle of the
    // file lies within the compressed data.
    flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x55);
    std::string bad_check = whole;
    // A gzip member ends with a 4-byte CRC-32 and a 4-byte length. The sixth byte from the end is
    // therefore inside the CRC: the data still decompresses and only the check fails.
    bad_check[whole.size() - 6] = static_cast<char>(bad_check[whole.size() - 6] ^ 0x01);
    struct Case {
        std::string bytes;
        const char* failure_start;
        // False where the failure is not a cut; the lines read before it are then not compared.
        bool cut; // the lines before the failure are the text's first lines
        const char* why;
    };
    const Case cases[] = {
        {whole.substr(0, whole.size() / 2), "the gzip data is cut short", true,
         "cut in the middle"},
        {whole.substr(0, whole.size() - 4), "the gzip data is cut short", true,
         "without its length"},
        {whole.substr(0, 2), "the gzip data is cut short", true, "the magic bytes alone"},
        {flipped, "the gzip data is corrupt (", false, "a byte changed in the data"},
        {bad_check, "the gzip data is corrupt (incorrect data check)", false, "a wrong checksum"},
        {whole + "trailing text\n", "the gzip data is corrupt (", false, "text after the member"},
        {whole + std::string(10, '\0') + "trailing text\n", "the gzip data is corrupt (", false,
         "text after zero bytes"},
    };
    std::vector<std::string> text_lines;
    // Splits the text without its line feeds, as the reader hands lines out. The text ends with a
    // line feed, so no last piece is lost.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        text_lines.push_back(text.substr(start, end - start));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = read_all(c.bytes);
        EXPECT_EQ(InputLine::failed, read.last);
        // rfind with position 0 can match only at the very start, so this tests that the reason
        // begins with the expected words and leaves the rest open.
        EXPECT_EQ(0U, read.failure.rfind(c.failure_start, 0)) << read.failure;
        if (c.cut) {
            // Only whole lines before the cut: none cut short by it.
            ASSERT_LE(read.lines.size(), text_lines.size());
            // The size check above keeps the end of this range inside text_lines. When no line was
            // read, both sides are empty and equal.
            EXPECT_EQ(
                std::vector<std::string>(text_lines.begin(),
                                         text_lines.begin() + static_cast<long>(read.lines.size())),
                read.lines);
        }
    }
}

} // namespace
