#pragma once

#include <cstddef>
#include <string>

namespace ZEL::GP::detail {

// Decodes the character at `position` and moves past it. Malformed UTF-8 (a stray continuation
// byte, a truncated or over-long sequence, a surrogate, a value above U+10FFFF) throws std::out_of_range.
char32_t decodeUtf8(const char* text, std::size_t length, std::size_t& position);
void appendUtf8(std::string& out, char32_t c);
std::size_t utf8Length(char32_t c);

// The system's single-character case conversions; code points from U+10000 on stay as they are.
char32_t upperOf(char32_t c);
char32_t lowerOf(char32_t c);

} // namespace ZEL::GP::detail
