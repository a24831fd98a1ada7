#pragma once

#include <string>
#include <string_view>

namespace zel::os {

// UTF-8 <-> UTF-16 as the layer converts at its Windows boundary (where Windows takes UTF-16);
// malformed UTF-8 and lone surrogates become U+FFFD.
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t c);

// Decodes the character at `position` and moves past it; malformed input gives U+FFFD and moves
// one byte on.
char32_t decodeUtf8Lenient(std::string_view text, std::size_t& position);

// Single-character case mapping as CharUpperW / CharLowerW do it: Unicode's simple mapping, whatever
// the user's locale. Characters without a single-character counterpart (ß) and code points from
// U+10000 on stay as they are. Here from the tables of the host's C.UTF-8 locale; a host that lacks
// them maps ASCII letters only and says so once on stderr.
char32_t upperCaseOf(char32_t c);
char32_t lowerCaseOf(char32_t c);

} // namespace zel::os
