// The note lines of an element file: its validity span and its magnitude
// law, read from memory, in pieces, and from files.
#include "elements/element_notes.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using orbpos::ElementNotes;
using orbpos::MagnitudeKind;
using orbpos::ValidityWord;

// Hands the whole text over in one call and takes its length from size(), so a NUL inside the text
// reaches the parser too. The result of the feed is not looked at: finish is called either way,
// and only there can a last line without a line feed be settled.
ElementNotes notes_of(const std::string& text) {
    orbpos::NotesParser parser;
    orbpos::notes_parser_begin(parser);
    orbpos::notes_parser_feed(parser, text.data(), text.size());
    return orbpos::notes_parser_finish(parser);
}

// Gives the same text in the smallest pieces, so keywords and numbers are split between calls and
// the parser must carry the unfinished line from one to the next. Once a feed returns false no
// more bytes are offered, but finish still hands over what was found up to then.
ElementNotes notes_byte_by_byte(const std::string& text) {
    orbpos::NotesParser parser;
    orbpos::notes_parser_begin(parser);
    for (const char byte : text) {
        if (!orbpos::notes_parser_feed(parser, &byte, 1)) {
            break;
        }
    }
    return orbpos::notes_parser_finish(parser);
}

// A note line padded with blanks before its line feed to length bytes after the "#".
std::string padded_note(const std::string& note, std::size_t length) {
    std::string line = "# " + note;
    // The length leaves out the "#", hence the one more: a length of 20 gives 21 bytes before the
    // line feed. A length too small for the note would cut it instead of padding it.
    line.resize(length + 1, ' ');
    return line + "\n";
}

// The text is a std::string, not a C string, because one case holds a NUL byte. Where found is
// false, the word and the two days are fillers that the loop does not compare.
struct SpanCase {
    std::string text;
    bool found;
    ValidityWord word;
    double from_jd;
    double to_jd;
    const char* why;
};

TEST(ElementNotes, ValiditySpans) {
    // The case with a NUL passes its length, 20: 18 characters up to the end of "fitted", the NUL
    // and the line feed. Without the count the string would end at the NUL, and a change to that
    // text must change the count. A hex escape swallows as many hex digits as follow it, so a
    // letter from a to f straight after one needs the literal split in two.
    const SpanCase cases[] = {
        {"# valid 2461010.5 2461436.5 fitted\n", true, ValidityWord::fitted, 2461010.5, 2461436.5,
         "the form orbpos-fit writes"},
        {"# valid 2460800.5 2461900.5 good", true, ValidityWord::good, 2460800.5, 2461900.5,
         "the form orbpos-import writes, no line feed at the end"},
        {"# valid 2451545 2451545 measured\n", true, ValidityWord::other, 2451545.0, 2451545.0,
         "any other word, a span of one day"},
        {"#valid\t2451545\t2451910.25\tfitted  \r\n", true, ValidityWord::fitted, 2451545.0,
         2451910.25, "tabs, trailing blanks and a carriage return"},
        {"# vali\rd 1 2 go\rod\n", true, ValidityWord::good, 1.0, 2.0,
         "carriage returns dropped inside the line"},
        {"# valid -1.7976931348623157e308 1.7976931348623157e308 good\n", true, ValidityWord::good,
         -DBL_MAX, DBL_MAX, "the largest doubles"},
        {"# valid -0 0 good\n", true, ValidityWord::good, -0.0, 0.0, "zeros"},
        {"# valid 1e-300 2E5 good\n", true, ValidityWord::good, 1e-300, 2e5, "exponents"},
        {"# valid 2 1 fitted\n", false, ValidityWord::other, 0, 0, "FROM after TO"},
        {"# valid 1 2\n", false, ValidityWord::other, 0, 0, "no word"},
        {"# valid 1 2 fitted again\n", false, ValidityWord::other, 0, 0, "a field too many"},
        {"# valid 1x 2 fitted\n", false, ValidityWord::other, 0, 0, "a number with trailing text"},
        {"# valid +1 2 fitted\n", false, ValidityWord::other, 0, 0, "a plus sign"},
        {"# valid 1 2e309 fitted\n", false, ValidityWord::other, 0, 0, "beyond the largest double"},
        {"# valid inf 2 fitted\n", false, ValidityWord::other, 0, 0, "an infinity"},
        {"# valid nan nan fitted\n", false, ValidityWord::other, 0, 0, "undefined numbers"},
        {"# valid 1,5 2 fitted\n", false, ValidityWord::other, 0, 0, "a decimal comma"},
        {"# Valid 1 2 fitted\n", false, ValidityWord::other, 0, 0, "the keyword's case"},
        {" # valid 1 2 fitted\n", false, ValidityWord::other, 0, 0,
         "a blank before the #: a value line, not a comment"},
        {"2451545 # valid 1 2 fitted\n", false, ValidityWord::other, 0, 0, "a value's remark"},
        {"# valid 1 2 fit\x01ted\n", false, ValidityWord::other, 0, 0, "a control byte"},
        {std::string("# valid 1 2 fitted\0\n", 20), false, ValidityWord::other, 0, 0, "a NUL byte"},
        {"# valid 1 2 fit\vted\n", false, ValidityWord::other, 0, 0, "a vertical tab"},
        {"# valid 1 2 fitt\xC3\xA9\n", true, ValidityWord::other, 1, 2,
         "a word of other bytes is some other word"},
        {"# valid 1 2\x1A fitted\n", false, ValidityWord::other, 0, 0,
         "byte 1A ends the text within the line"},
        {"\x1A# valid 1 2 fitted\n", false, ValidityWord::other, 0, 0,
         "nothing behind byte 1A is read"},
        {"# valid 1 2 fitted\n# valid 3 4 good\n", true, ValidityWord::fitted, 1, 2,
         "the first of two notes counts"},
        {"# valid 2 1 fitted\n# valid 3 4 good\n", true, ValidityWord::good, 3, 4,
         "a malformed note does not hide a later good one"},
        {"# valid only within the span.\n", false, ValidityWord::other, 0, 0,
         "an ordinary comment"},
        {padded_note("valid 1 2 good", orbpos::note_line_bytes_max), true, ValidityWord::good, 1, 2,
         "the longest note line"},
        {padded_note("valid 1 2 good", orbpos::note_line_bytes_max + 1), false, ValidityWord::other,
         0, 0, "a line a byte too long for a note"},
        {"# " + std::string(100000, 'x') + "\n# valid 1 2 good\n", true, ValidityWord::good, 1, 2,
         "a long comment before the note"},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Both ways of feeding must meet the same expectations, which ties the result to the bytes
        // and not to how they were cut.
        for (const ElementNotes& notes : {notes_of(c.text), notes_byte_by_byte(c.text)}) {
            // A wrong presence ends the whole test here, so the cases after it are not run; the
            // trace names the case that failed. The values below are read only when a span was
            // expected and found.
            ASSERT_EQ(c.found, notes.has_validity);
            EXPECT_FALSE(notes.has_magnitude);
            if (c.found) {
                EXPECT_EQ(c.from_jd, notes.validity.from_jd);
                // -0.0 and 0.0 compare equal, so the line above cannot tell them apart; the sign
                // bit does this for the case whose FROM is "-0".
                EXPECT_EQ(std::signbit(c.from_jd), std::signbit(notes.validity.from_jd));
                EXPECT_EQ(c.to_jd, notes.validity.to_jd);
                EXPECT_EQ(c.word, notes.validity.word);
            }
        }
    }
}

// A C string is enough here, since no row holds a NUL; notes_of turns it into a std::string that
// ends at the terminator.
struct MagnitudeCase {
    const char* text;
    bool found;
    MagnitudeKind kind;
    double absolute_magnitude;
    double slope;
    const char* why;
};

TEST(ElementNotes, MagnitudeLaws) {
    // Refused rows name asteroid with 0 and 0 only to fill the fields; for them the loop checks no
    // more than that neither note was found.
    const MagnitudeCase cases[] = {
        {"# magnitude asteroid 3.34 0.12\n", true, MagnitudeKind::asteroid, 3.34, 0.12,
         "Ceres's H and G"},
        {"# magnitude asteroid 14.5 0.15\n", true, MagnitudeKind::asteroid, 14.5, 0.15,
         "G defaulted to 0.15 by the importer"},
        {"# magnitude comet 11 4\n", true, MagnitudeKind::comet, 11.0, 4.0, "a comet's H and K"},
        {"# magnitude comet -1.5 -0.25\n", true, MagnitudeKind::comet, -1.5, -0.25,
         "negative values"},
        {"# magnitude planet 1 2\n", false, MagnitudeKind::asteroid, 0, 0, "an unknown kind"},
        {"# magnitude asteroid 3.34\n", false, MagnitudeKind::asteroid, 0, 0, "no slope"},
        {"# magnitude asteroid 3.34 0.12 0.5\n", false, MagnitudeKind::asteroid, 0, 0,
         "a field too many"},
        {"# magnitude asteroid 3.34 G\n", false, MagnitudeKind::asteroid, 0, 0,
         "a slope that is no number"},
        {"# magnitude Comet 11 4\n", false, MagnitudeKind::asteroid, 0, 0, "the kind's case"},
        {"# magnitude comet 11 4\n# magnitude asteroid 3 0.1\n", true, MagnitudeKind::comet, 11, 4,
         "the first of two notes counts"},
    };
    for (const MagnitudeCase& c : cases) {
        SCOPED_TRACE(c.why);
        for (const ElementNotes& notes : {notes_of(c.text), notes_byte_by_byte(c.text)}) {
            ASSERT_EQ(c.found, notes.has_magnitude);
            EXPECT_FALSE(notes.has_validity);
            if (c.found) {
                EXPECT_EQ(c.kind, notes.magnitude.kind);
                // Compared exactly, without a tolerance: text such as "3.34" has to become the
                // same double that the compiler makes of the literal 3.34.
                EXPECT_EQ(c.absolute_magnitude, notes.magnitude.absolute_magnitude);
                EXPECT_EQ(c.slope, notes.magnitude.slope);
            }
        }
    }
}

// The notes stand between value lines and behind an ordinary comment, with the magnitude before
// the span. The parser must pass over the other lines and keep looking for one kind of note after
// it has found the other.
TEST(ElementNotes, BothNotesAmongAFilesLines) {
    const std::string text = "# Ceres, from a catalogue line.\n"
                             "2461000.5\n"
                             "# magnitude asteroid 3.34 0.12\n"
                             "153.2\n"
                             "# valid 2460800.5 2461200.5 good\n"
                             "1\n";
    const ElementNotes notes = notes_of(text);
    ASSERT_TRUE(notes.has_validity);
    ASSERT_TRUE(notes.has_magnitude);
    EXPECT_EQ(2460800.5, notes.validity.from_jd);
    EXPECT_EQ(2461200.5, notes.validity.to_jd);
    EXPECT_EQ(3.34, notes.magnitude.absolute_magnitude);
}

TEST(ElementNotes, HostileBytesGiveNoNotes) {
    std::string hostile;
    for (int i = 0; i < 4096; ++i) {
        hostile += static_cast<char>((i * 131 + 7) % 256);
    }
    hostile.erase(hostile.find('\x1A')); // the text's end would hide what follows
    // Built by count, because a literal could not hold 70,000 NULs in a readable way. The first
    // two texts are one very long line each, the third is nothing but empty lines.
    const std::string texts[] = {std::string(70000, '#'), std::string(70000, '\0'),
                                 std::string(70000, '\n'), hostile};
    for (const std::string& text : texts) {
        // The added line feed closes the last line, so it is judged as a complete line and not
        // only as a remainder at finish.
        const ElementNotes notes = notes_of(text + "\n");
        EXPECT_FALSE(notes.has_validity);
        EXPECT_FALSE(notes.has_magnitude);
    }
}

ElementNotes notes_of_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so works only
    // in a void function. A failed open is reported, and the function then goes on with the
    // negative descriptor.
    EXPECT_GE(fd, 0);
    const ElementNotes notes = orbpos::read_element_notes(fd);
    close(fd);
    return notes;
}

TEST(ElementNotes, FromAFileWithinItsFirstMegabyte) {
    const orbpos_test::TempDir dir;
    const std::string note = "# valid 1 2.5 good\n";
    const std::size_t limit = orbpos::note_file_bytes_max;
    struct Case {
        std::size_t note_at; // bytes of comment before the note
        bool found;
        const char* why;
    };
    // The note is 19 bytes long. Starting at limit - 19, its line feed has the offset limit - 1,
    // the last one within the limit; starting one byte later, all 18 characters of the text still
    // fit but the line feed does not, and the note must not count. A line cut by the limit is thus
    // unlike a last line that simply lacks its line feed.
    const Case cases[] = {
        {0, true, "at the start"},
        {limit - note.size(), true, "its line feed the last byte looked at"},
        {limit - note.size() + 1, false, "its line feed one byte past the limit"},
        {limit - 4, false, "cut at the limit within its numbers"},
        {limit + 10, false, "beyond the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string text;
        if (c.note_at > 0) {
            // The "#" and the line feed are two of the note_at bytes, so the filler is two
            // shorter. The subtraction is unsigned and would wrap for 0, which the condition keeps
            // out, and for 1, which no case uses.
            text = "#" + std::string(c.note_at - 2, 'x') + "\n";
        }
        // The tail makes the file go on after the note, so the limit, not the end of the file, is
        // what cuts the line.
        const std::string path = dir.write("NOTES.KPL", text + note + "# tail\n");
        const ElementNotes notes = notes_of_file(path);
        EXPECT_EQ(c.found, notes.has_validity);
        if (c.found) {
            EXPECT_EQ(2.5, notes.validity.to_jd);
        }
    }
}

// The shipped files of the published table of approximate elements carry
// its span, 1800-01-01 0h to 2050-01-01 0h: Julian Days 2378496.5 and
// 2469807.5 (Gregorian calendar, by hand: 2451544.5 for 2000-01-01, less
// 73,048 days, 200 years with 48 leap days; more 18,263 days, 50 years with
// 13), so the companions warn of a date outside it.
TEST(ElementNotes, ShippedFilesSayTheirTablesSpan) {
    for (const char* file : {"MERCURY.KPL", "VENUS.KPL", "EMB.KPL", "MARS.KPL", "JUPITER.KPL",
                             "SATURN.KPL", "URANUS.KPL", "NEPTUNE.KPL", "PLUTO.KPL"}) {
        SCOPED_TRACE(file);
        const ElementNotes notes = notes_of_file(std::string(ORBPOS_ELEMENTS_DIR) + "/" + file);
        ASSERT_TRUE(notes.has_validity);
        // Days that end in .5 are exact in binary, so plain equality is enough.
        EXPECT_EQ(2378496.5, notes.validity.from_jd);
        EXPECT_EQ(2469807.5, notes.validity.to_jd);
        EXPECT_FALSE(notes.has_magnitude);
    }
}

TEST(ElementNotes, LeavesTheFileOffsetAndReadsNoPipe) {
    const orbpos_test::TempDir dir;
    const std::string path = dir.write("MARS.KPL", "2451545\n# valid 1 2 fitted\n");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An offset other than 0 and short of the end shows a reader that rewinds the file as well as
    // one that leaves the offset where its reading stopped.
    ASSERT_EQ(3, lseek(fd, 3, SEEK_SET));
    EXPECT_TRUE(orbpos::read_element_notes(fd).has_validity);
    // Moving by 0 from the current place changes nothing and returns the offset.
    EXPECT_EQ(3, lseek(fd, 0, SEEK_CUR));
    close(fd);

    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    // The note is well formed, so having no span below can come only from its source being a pipe.
    // Its 19 bytes fit in a pipe's buffer, so the write does not wait for a reader.
    ASSERT_EQ(19, write(ends[1], "# valid 1 2 fitted\n", 19));
    // With the writing end closed, a reader that did read the pipe would come to its end instead
    // of waiting forever, and the test would fail rather than hang.
    close(ends[1]);
    EXPECT_FALSE(orbpos::read_element_notes(ends[0]).has_validity);
    close(ends[0]);
}

} // namespace
