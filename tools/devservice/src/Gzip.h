#pragma once

#include <string>
#include <vector>

namespace zel::devservice {

/// The gzip form of a whole byte sequence; throws std::runtime_error when zlib fails.
std::vector<unsigned char> gzipCompress(const std::vector<unsigned char>& data);

} // namespace zel::devservice
