#pragma once

#include "gp/Path.h"
#include "gp/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::GP {

// Digests of everything a stream's storage delivers from its position on; a read error simply
// ends the data.
std::vector<std::uint8_t> md5OfStream(Stream& stream);
std::vector<std::uint8_t> ripemd160OfStream(Stream& stream);
std::vector<std::uint8_t> sha256OfStream(Stream& stream);

// Lower-case hexadecimal digest of a file or container item; kind 1 MD5, 2 RIPEMD-160, 3 SHA-256.
// Empty when the file cannot be opened or the kind is unknown.
std::string fileChecksum(const Path& path, std::int32_t kind);

// The one check that a file on disk is the file described: exactly `size` bytes and the SHA-256
// given as hexadecimal text (either case). False for a missing or unreadable file, a folder, a
// read that ends early and a digest text that is not 64 hexadecimal digits.
bool fileMatchesSizeAndSha256(const Path& path, std::uint64_t size, const std::string& sha256Hex);

} // namespace ZEL::GP
