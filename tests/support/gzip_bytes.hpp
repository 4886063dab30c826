// gzip-compressed bytes for the tests of compressed input, made by zlib's
// own deflate.
#pragma once

#include <string>

namespace orbpos_test {

// text as one gzip member.
std::string gzip_bytes(const std::string& text);

} // namespace orbpos_test
