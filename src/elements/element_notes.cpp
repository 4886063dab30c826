#include "elements/element_notes.hpp"

#include "base/finite_number.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orbpos {
namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char end_of_text = 0x1A;

// Bytes taken from the file per read.
constexpr std::size_t notes_chunk_size = 16384;

// A note line has four fields; one more is enough to see that it has too many.
constexpr int most_fields = 5;

struct Field {
    const char* begin;
    std::size_t length;
};

bool is_blank(char byte) {
    return byte == ' ' || byte == '\t';
}

bool is_control(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

bool field_is(const Field& field, const char* word) {
    return field.length == std::strlen(word) && std::memcmp(field.begin, word, field.length) == 0;
}

bool field_number(const Field& field, double* value) {
    return parse_finite(field.begin, field.begin + field.length, value);
}

// Splits text[0..length) at blanks and tabs into at most most_fields fields.
// Returns the number of fields, most_fields when there are more, or -1 if
// the text holds a control byte other than a tab.
int split_fields(const char* text, std::size_t length, Field* fields) {
    int count = 0;
    std::size_t i = 0;
    while (i < length) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < length && !is_blank(text[i])) {
            if (is_control(text[i])) {
                return -1;
            }
            ++i;
        }
        if (count == most_fields) {
            return most_fields;
        }
        fields[count++] = Field{text + begin, i - begin};
    }
    return count;
}

ValidityWord validity_word_of(const Field& field) {
    if (field_is(field, "fitted")) {
        return ValidityWord::fitted;
    }
    return field_is(field, "good") ? ValidityWord::good : ValidityWord::other;
}

// "valid FROM TO WORD".
void take_validity(ElementNotes& notes, const Field* fields) {
    ValiditySpan span = {};
    if (notes.has_validity || !field_number(fields[1], &span.from_jd) ||
        !field_number(fields[2], &span.to_jd) || !(span.from_jd <= span.to_jd)) {
        return;
    }
    span.word = validity_word_of(fields[3]);
    notes.validity = span;
    notes.has_validity = true;
}

// "magnitude asteroid H G" or "magnitude comet H K".
void take_magnitude(ElementNotes& notes, const Field* fields) {
    MagnitudeLaw law = {};
    if (field_is(fields[1], "asteroid")) {
        law.kind = MagnitudeKind::asteroid;
    } else if (field_is(fields[1], "comet")) {
        law.kind = MagnitudeKind::comet;
    } else {
        return;
    }
    if (notes.has_magnitude || !field_number(fields[2], &law.absolute_magnitude) ||
        !field_number(fields[3], &law.slope)) {
        return;
    }
    notes.magnitude = law;
    notes.has_magnitude = true;
}

// A whole comment line, after its "#".
void take_note_line(ElementNotes& notes, const char* text, std::size_t length) {
    Field fields[most_fields];
    if (split_fields(text, length, fields) != 4) {
        return;
    }
    if (field_is(fields[0], "valid")) {
        take_validity(notes, fields);
    } else if (field_is(fields[0], "magnitude")) {
        take_magnitude(notes, fields);
    }
}

void end_line(NotesParser& parser) {
    if (parser.line == NoteLineState::note) {
        take_note_line(parser.notes, parser.line_bytes, parser.line_length);
    }
    parser.line = NoteLineState::line_start;
}

void take_byte(NotesParser& parser, char byte) {
    if (byte == '\n') {
        end_line(parser);
        return;
    }
    switch (parser.line) {
    case NoteLineState::line_start:
        parser.line = byte == '#' ? NoteLineState::note : NoteLineState::other_line;
        parser.line_length = 0;
        return;
    case NoteLineState::note:
        if (parser.line_length == note_line_bytes_max) {
            parser.line = NoteLineState::other_line; // too long for a note
            return;
        }
        parser.line_bytes[parser.line_length++] = byte;
        return;
    case NoteLineState::other_line:
        return;
    }
}

} // namespace

void notes_parser_begin(NotesParser& parser) {
    parser.notes = ElementNotes{};
    parser.line = NoteLineState::line_start;
    parser.text_ended = false;
    parser.line_length = 0;
}

bool notes_parser_feed(NotesParser& parser, const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length && !parser.text_ended; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == carriage_return) {
            continue;
        }
        if (byte == end_of_text) {
            parser.text_ended = true;
            break;
        }
        take_byte(parser, bytes[i]);
    }
    return !parser.text_ended;
}

ElementNotes notes_parser_finish(NotesParser& parser) {
    end_line(parser);
    parser.text_ended = true;
    return parser.notes;
}

ElementNotes read_element_notes(int fd) {
    char chunk[notes_chunk_size];
    NotesParser parser;
    notes_parser_begin(parser);
    std::size_t offset = 0;
    for (;;) {
        if (offset == note_file_bytes_max) {
            // A line cut at the limit is not looked at: its cut number would pass for a note.
            parser.line = NoteLineState::other_line;
            break;
        }
        const std::size_t wanted = std::min(sizeof chunk, note_file_bytes_max - offset);
        const ssize_t got = pread(fd, chunk, wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // the end of the text, a read error, or no reading from the start
        }
        offset += static_cast<std::size_t>(got);
        if (!notes_parser_feed(parser, chunk, static_cast<std::size_t>(got))) {
            break;
        }
    }
    return notes_parser_finish(parser);
}

} // namespace orbpos
