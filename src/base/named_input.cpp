#include "base/named_input.hpp"

#include "base/inflate_stream.hpp"
#include "base/message.hpp"
#include "base/text_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orbpos {

// A compressed input inflated as it is read, or a plain one whose first
// two bytes, read to tell which it is, are handed out again before the rest.
struct GzipSource {
    std::FILE* source;
    bool compressed;
    bool member_ended; // a member has ended: more input starts another
    bool source_ended; // the file has no more bytes
    char* failure;     // the input's failure text
    std::size_t failure_size;
    unsigned char prefix[2];
    int prefix_length;
    int prefix_used;
    InflateStream* inflater; // null for plain text, or when memory ran out
    InflateBuffers buffers;  // in's bytes not yet inflated, and the text's room
    // The compressed bytes read, after the last inflate_history bytes of
    // those read before, which the inflater may hand back.
    unsigned char in[inflate_history + 65536];
};

namespace {

constexpr int gzip_magic_first = 0x1f;
constexpr int gzip_magic_second = 0x8b;
// The most text one read of the line reader inflates, bytes.
constexpr std::size_t inflate_chunk = 65536;

void note_failure(char* failure, std::size_t size, const char* reason, const char* detail) {
    if (failure[0] != '\0') {
        return; // the first failure is the one reported
    }
    if (detail == nullptr) {
        (void)std::snprintf(failure, size, "%s", reason);
    } else {
        (void)std::snprintf(failure, size, "%s (%s)", reason, detail);
    }
}

ssize_t pass_through(GzipSource& g, char* buffer, std::size_t size) {
    std::size_t given = 0;
    while (g.prefix_used < g.prefix_length && given < size) {
        buffer[given++] = static_cast<char>(g.prefix[g.prefix_used++]);
    }
    given += std::fread(buffer + given, 1, size - given, g.source);
    if (given == 0 && std::ferror(g.source) != 0) {
        note_failure(g.failure, g.failure_size, "read error", std::strerror(errno));
        return -1;
    }
    return static_cast<ssize_t>(given);
}

// Reads more compressed bytes when the last are used up; false on a read error.
bool refill(GzipSource& g) {
    if (g.buffers.avail_in != 0 || g.source_ended) {
        return true;
    }
    // The bytes before the new ones are the last of the old: the whole
    // buffer was used, or only the two magic bytes were in it.
    unsigned char* const fresh = g.in + inflate_history;
    std::memmove(g.in, g.buffers.next_in - inflate_history, inflate_history);
    const std::size_t got = std::fread(fresh, 1, sizeof g.in - inflate_history, g.source);
    if (got == 0 && std::ferror(g.source) != 0) {
        note_failure(g.failure, g.failure_size, "read error", std::strerror(errno));
        return false;
    }
    g.source_ended = got == 0;
    g.buffers.next_in = fresh;
    g.buffers.avail_in = got;
    return true;
}

// Passes over zero bytes after a member, as a tape or a block device pads
// a file (gzip ignores them too); false on a read error.
bool skip_zero_padding(GzipSource& g) {
    for (;;) {
        while (g.buffers.avail_in > 0 && *g.buffers.next_in == 0) {
            ++g.buffers.next_in;
            --g.buffers.avail_in;
        }
        if (g.buffers.avail_in > 0 || g.source_ended) {
            return true;
        }
        if (!refill(g)) {
            return false;
        }
    }
}

// Starts the member that follows the one ended, after any zero padding;
// false, with nothing to inflate, at the end of the input or on a failure.
bool next_member(GzipSource& g) {
    if (!skip_zero_padding(g) || g.buffers.avail_in == 0) {
        return false;
    }
    restart_inflate_stream(*g.inflater);
    g.member_ended = false;
    return true;
}

// Inflates into buffer until it holds something or the input ends.
ssize_t inflate_some(GzipSource& g, char* buffer, std::size_t size) {
    g.buffers.next_out = reinterpret_cast<unsigned char*>(buffer);
    g.buffers.avail_out = std::min(size, inflate_chunk);
    const std::size_t wanted = g.buffers.avail_out;
    while (g.buffers.avail_out == wanted) {
        if (!refill(g)) {
            return -1;
        }
        if (g.member_ended && !next_member(g)) {
            return g.failure[0] == '\0' ? 0 : -1; // the last member ended with the file
        }
        const char* detail = nullptr;
        switch (inflate_step(*g.inflater, g.buffers, &detail)) {
        case InflateStep::progress:
            break;
        case InflateStep::member_end:
            g.member_ended = true;
            break;
        case InflateStep::needs_input:
            if (g.source_ended) {
                note_failure(g.failure, g.failure_size, "the gzip data is cut short", nullptr);
                return -1;
            }
            break;
        case InflateStep::out_of_memory:
            note_failure(g.failure, g.failure_size, "out of memory", nullptr);
            return -1;
        case InflateStep::corrupt:
            note_failure(g.failure, g.failure_size, "the gzip data is corrupt", detail);
            return -1;
        }
    }
    return static_cast<ssize_t>(wanted - g.buffers.avail_out);
}

ssize_t read_source(void* cookie, char* buffer, std::size_t size) {
    GzipSource& g = *static_cast<GzipSource*>(cookie);
    if (g.failure[0] != '\0') {
        return -1;
    }
    return g.compressed ? inflate_some(g, buffer, size) : pass_through(g, buffer, size);
}

// The first two bytes told: a stream that hands them out again and reads
// on, inflating them and what follows if they were gzip's.
void read_through_source(NamedInput& input, int second) {
    input.gzip = new GzipSource{};
    GzipSource& g = *input.gzip;
    g.source = input.file;
    g.failure = input.failure;
    g.failure_size = sizeof input.failure;
    g.prefix[0] = gzip_magic_first;
    g.prefix[1] = static_cast<unsigned char>(second);
    g.prefix_length = second == EOF ? 1 : 2;
    g.compressed = second == gzip_magic_second;
    if (g.compressed) {
        std::memcpy(g.in + inflate_history, g.prefix, 2);
        g.buffers.next_in = g.in + inflate_history;
        g.buffers.avail_in = 2;
        g.inflater = open_inflate_stream();
        if (g.inflater == nullptr) {
            note_failure(input.failure, sizeof input.failure, "out of memory", nullptr);
        }
    }
    const cookie_io_functions_t functions = {read_source, nullptr, nullptr, nullptr};
    input.text = fopencookie(&g, "r", functions);
    if (input.text == nullptr) {
        note_failure(input.failure, sizeof input.failure, "out of memory", nullptr);
    }
}

} // namespace

void attach_named_input(std::FILE* file, const char* label, NamedInput* input) {
    *input = NamedInput{};
    input->label = label;
    input->file = file;
    input->text = file;
    const int first = std::getc(file);
    if (first != gzip_magic_first) {
        if (first != EOF) {
            (void)std::ungetc(first, file); // one byte back is always possible
        }
        return;
    }
    read_through_source(*input, std::getc(file));
}

bool open_named_input(const char* path, NamedInput* input) {
    const bool standard_input = std::strcmp(path, "-") == 0;
    std::FILE* file = standard_input ? stdin : std::fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    attach_named_input(file, standard_input ? "(standard input)" : path, input);
    input->owns_file = !standard_input;
    return true;
}

InputLine read_input_line(NamedInput& input, char* buffer, std::size_t size, std::size_t* length) {
    if (input.failure[0] != '\0' || input.text == nullptr) {
        return InputLine::failed;
    }
    const TextLine got = read_text_line(input.text, buffer, size, length);
    if (std::ferror(input.text) != 0) {
        // A line cut short by the failure is no line: it is never handed out.
        note_failure(input.failure, sizeof input.failure, "read error", std::strerror(errno));
        return InputLine::failed;
    }
    if (got == TextLine::end) {
        return InputLine::end;
    }
    ++input.line_number;
    switch (got) {
    case TextLine::too_long:
        return InputLine::too_long;
    case TextLine::nul_byte:
        return InputLine::nul_byte;
    case TextLine::line:
    case TextLine::end:
        break;
    }
    while (*length > 0 && buffer[*length - 1] == '\r') {
        buffer[--*length] = '\0';
    }
    return InputLine::line;
}

const char* input_line_problem(InputLine kind) {
    switch (kind) {
    case InputLine::too_long:
        return "the line is too long";
    case InputLine::nul_byte:
        return "a NUL byte: not a text line";
    case InputLine::line:
    case InputLine::end:
    case InputLine::failed:
        break;
    }
    return "not a line";
}

void report_input_line(const NamedInput& input, const char* reason) {
    message("%s:%ld: %s", input.label, input.line_number, reason);
}

void report_input_failure(const NamedInput& input) {
    message("%s: %s", input.label, input.failure);
}

void close_named_input(NamedInput& input) {
    if (input.gzip != nullptr) {
        if (input.text != nullptr) {
            (void)std::fclose(input.text);
        }
        close_inflate_stream(input.gzip->inflater);
        delete input.gzip;
        input.gzip = nullptr;
    }
    if (input.owns_file) {
        (void)std::fclose(input.file);
    }
    input.file = nullptr;
    input.text = nullptr;
}

} // namespace orbpos
