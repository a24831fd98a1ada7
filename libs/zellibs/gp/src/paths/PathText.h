#pragma once

#include <string>

namespace ZEL::GP::detail {

// The text without its malformed UTF-8 sequences, as a round trip through UTF-16 leaves it.
std::string dropInvalidUtf8(const std::string& text);
// UTF-16 form of UTF-8 text; malformed sequences are dropped.
std::u16string toUtf16Dropping(const std::string& text);

} // namespace ZEL::GP::detail
