#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ZEL::PX3 {

// The table of contents of a part file ("<name>.part.toc"): what the bytes already in the part
// file came from, so that a resume asks the same source for the same version of the file.
struct PartToc {
    std::string url; // without user info
    std::string etag;
    std::string lastModified;
    std::uint64_t size = 0;
    std::string sha256;

    // The validator for If-Range: the entity tag when there is one.
    std::string validator() const { return etag.empty() ? lastModified : etag; }

    // Paths are the system's own (drive letter and backslashes).
    static std::optional<PartToc> read(const std::string& path);
    // Written whole to a temporary file and renamed, so that a kill never leaves half of one.
    bool write(const std::string& path) const;
};

} // namespace ZEL::PX3
