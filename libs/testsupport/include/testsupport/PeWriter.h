#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::test {

// The file version a PE file carries in its VS_FIXEDFILEINFO (major.minor.patch.build).
struct PeVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t build = 0;
};

// Ways a written PE file is broken, for readers that must answer "no version" instead of crashing.
enum class PeDefect {
    None,
    NoVersionResource, // a resource section without an RT_VERSION entry
    BadFixedSignature, // VS_FIXEDFILEINFO without 0xFEEF04BD
    VersionBlockTooLong, // the VS_VERSIONINFO length runs past the resource data
    LoopingTree, // a resource directory entry that points back at the root
    DataPastEnd, // the version data entry points past the end of the file
    TruncatedHeaders, // cut inside the optional header
    NotPe, // "MZ" but no "PE\0\0" where e_lfanew points
};

struct PeOptions {
    bool pe32Plus = true; // PE32+ (x86-64); false writes a PE32 (x86) file
    PeDefect defect = PeDefect::None;
    std::size_t codeBytes = 0; // extra zero bytes of a ".text" section, for larger binaries
};

// The bytes of a small PE file whose version resource holds `version`.
std::vector<std::uint8_t> makePeFile(const PeVersion& version, const PeOptions& options = {});
// Writes makePeFile's bytes to a host path (creating parent folders); false on failure.
bool writePeFile(const std::string& hostPath, const PeVersion& version, const PeOptions& options = {});

} // namespace zel::test
