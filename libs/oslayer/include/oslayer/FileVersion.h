#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zel::os {

// The file version of a binary's fixed version information (VS_FIXEDFILEINFO dwFileVersionMS and
// dwFileVersionLS, split into four 16-bit numbers).
struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t build = 0;
};

// GetFileVersionInfoSizeW / GetFileVersionInfoW / VerQueryValueW("\") of a PE32 or PE32+ file:
// its RT_VERSION resource (first name, first language). Nothing in the file is trusted: offsets
// and sizes are checked against the file, the resource tree is walked three levels deep with
// capped entry counts and never revisited, and the block's lengths and signature are checked.
// None for a file that cannot be read, is no PE, or has no valid version resource. Reads only
// the headers and the parts of the resource section it walks.
std::optional<FileVersion> fileVersion(const std::string& windowsText);

} // namespace zel::os
