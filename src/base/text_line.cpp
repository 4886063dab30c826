/*
 * Reads one line character by character, noting a NUL byte or an overflow on the way and reporting
 * it only once the whole line is consumed.
 */
#include "base/text_line.hpp"

namespace orbpos {

TextLine read_text_line(std::FILE* input, char* buffer, std::size_t size, std::size_t* length) {
    std::size_t stored = 0;
    bool too_long = false;
    bool nul_byte = false;
    int c = std::getc(input);
    if (c == EOF) {
        *length = 0;
        buffer[0] = '\0';
        return TextLine::end;
    }
    for (; c != EOF && c != '\n'; c = std::getc(input)) {
        nul_byte = nul_byte || c == '\0';
        // One place is kept for the NUL: a size of 4 stores 3 characters.
        if (stored + 1 < size) {
            buffer[stored++] = static_cast<char>(c);
        } else {
            too_long = true;
        }
    }
    buffer[stored] = '\0';
    *length = stored;
    if (nul_byte) {
        return TextLine::nul_byte;
    }
    return too_long ? TextLine::too_long : TextLine::line;
}

} // namespace orbpos
