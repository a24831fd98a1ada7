#pragma once

#include <filesystem>
#include <string>

namespace zel::devservice {

// Lower-case hex digests as the service writes them into resources, metalinks and its state files.
std::string sha256Hex(const std::string& bytes);
// A file's digest, read in blocks; throws std::runtime_error when the file cannot be read.
std::string fileMd5Hex(const std::filesystem::path& file);
std::string fileSha256Hex(const std::filesystem::path& file);

} // namespace zel::devservice
