#pragma once

#include <string>

namespace ZEL::PX3 {

// A lower-cased copy by the platform's case mapping. Record texts come from outside: malformed
// UTF-8, which that mapping refuses, is lower-cased byte by byte in the ASCII range instead.
std::string lowerCaseCopy(const std::string& text);
// The text up to its first byte outside 1..127 (the rule for UPID and version texts of records).
std::string asciiPrefix(const std::string& text);

} // namespace ZEL::PX3
