#pragma once

#include <string>

namespace zel::test {

// Lower-case hexadecimal SHA-256, computed here with OpenSSL directly: what tests compare the
// product's own file check with, so that a fault in that check cannot also be in the expectation.
std::string sha256Hex(const std::string& bytes);
// Of a host file's bytes; empty when it cannot be read.
std::string sha256HexOfFile(const std::string& hostPath);

} // namespace zel::test
