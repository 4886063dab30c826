// What an element file's comment lines say about the file, for the
// companion commands: over which dates it is good, and how bright its body
// is.  orbpos itself reads every comment line as a comment and nothing more.
//
// Two kinds of note line, each a comment line of its own:
//   # valid FROM TO WORD          FROM <= TO, Julian Days (TT), days;
//                                 WORD says how the span was found
//   # magnitude asteroid H G      H, G: the H, G magnitude system
//   # magnitude comet H K         m1 = H + 5 log10 D + 2.5 K log10 r
// Fields are separated by blanks or tabs; numbers are whole finite decimal
// or exponent numbers.  A line that does not fit one of these forms exactly
// (a field more or fewer, a number with trailing text, FROM > TO, a control
// byte) is an ordinary comment.  Of several note lines of one kind the first
// counts.  The element reader's text rules hold: carriage returns are
// dropped, byte 1A ends the text, only a line that begins with "#" is a
// comment.
#pragma once

#include <cstddef>

namespace orbpos {

// How the span of a validity note was found: "fitted" (the span of the
// table the file was fitted to), "good" (the window around a catalogue
// epoch), or any other word.
enum class ValidityWord : unsigned char { fitted, good, other };

struct ValiditySpan {
    double from_jd; // first Julian Day (TT) of the span, days
    double to_jd;   // last Julian Day (TT) of the span, days, >= from_jd
    ValidityWord word;
};

enum class MagnitudeKind : unsigned char { asteroid, comet };

struct MagnitudeLaw {
    MagnitudeKind kind;
    double absolute_magnitude; // H, magnitudes
    double slope;              // G for an asteroid (dimensionless), K for a comet
};

struct ElementNotes {
    bool has_validity;
    ValiditySpan validity;
    bool has_magnitude;
    MagnitudeLaw magnitude;
};

// The longest comment line, line feed excluded, that can be a note; a longer
// one is an ordinary comment.  A note line is under 100 bytes.
inline constexpr std::size_t note_line_bytes_max = 255;

// The bytes of a file that read_element_notes looks at: an element file is a
// few kilobytes, and a file named like one that never ends must not hold the
// command.
inline constexpr std::size_t note_file_bytes_max = std::size_t{1} << 20;

enum class NoteLineState : unsigned char { line_start, note, other_line };

// The note reader, fed with the text in pieces of any size.
struct NotesParser {
    ElementNotes notes;
    NoteLineState line;
    bool text_ended;         // byte 1A was met
    std::size_t line_length; // bytes of the note line gathered, after its "#"
    char line_bytes[note_line_bytes_max + 1];
};

void notes_parser_begin(NotesParser& parser);

// Feeds the next bytes of the text.  Returns false once the text has ended
// (byte 1A) and no further bytes are wanted.
bool notes_parser_feed(NotesParser& parser, const char* bytes, std::size_t length);

// Ends the text (a last line without a line feed counts) and returns the
// notes found.
ElementNotes notes_parser_finish(NotesParser& parser);

// Reads the notes of the element file open on fd, from its first byte and
// no further than note_file_bytes_max, with pread, so the descriptor's
// offset is left where it was.  A descriptor that cannot be read from its
// start (a pipe) or a read error gives the notes found before it: none, or
// those of the text read so far.
ElementNotes read_element_notes(int fd);

} // namespace orbpos
