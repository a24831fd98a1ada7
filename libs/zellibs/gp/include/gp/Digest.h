#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::GP {

// Digest kinds used by every digest operation of the library.
enum DigestKind : std::int32_t {
    DigestMd5 = 1,
    DigestRipemd160 = 2,
    DigestSha256 = 3
};

// Digest of size bytes at data (null = no bytes); an unknown kind gives an empty vector.
std::vector<std::uint8_t> digestOfBytes(const void* data, std::size_t size, std::int32_t kind);
// The same as lower-case hexadecimal text.
std::string digestHexOfBytes(const void* data, std::size_t size, std::int32_t kind);
std::string digestHexOfText(const std::string& text, std::int32_t kind);

// Names of checksum algorithms in download descriptions, a numbering of their own:
// 1 "md5", 2 "sha-1" (SHA-1, not RIPEMD-160), anything else 0 / the empty text.
std::string hashAlgorithmName(std::int32_t number);
// Lower-cases first; throws std::out_of_range for a text that is not valid UTF-8.
std::int32_t hashAlgorithmByName(const std::string& text);

} // namespace ZEL::GP
