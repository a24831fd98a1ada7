#pragma once

#include <cpprest/filestream.h>

#include <cstdint>
#include <string>

namespace zel::cloud::sdk {

/// The temporary file beside a download's target that receives the body while it arrives. It
/// replaces the target only through commit(); otherwise it is removed and the old target stays.
class PartFile {
public:
    /// Creates the file in the target's folder. Throws std::runtime_error "Could not open file: "
    /// and the target path when that cannot be done (no folder, no host form, no permission).
    explicit PartFile(const std::string& targetPath);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    /// Where the body goes.
    concurrency::streams::ostream stream() const { return m_stream; }

    /// Closes the file and renames it over the target; returns the bytes written. Throws
    /// std::runtime_error "Could not write to file: " and the target path on failure, after
    /// removing the temporary file.
    std::uint64_t commit();

    /// Removes the temporary file, unless it was committed. Never throws.
    void discard() noexcept;

private:
    [[noreturn]] void fail(const char* what);

    std::string m_target; // Windows path text
    std::string m_part; // Windows path text of the temporary file
    concurrency::streams::ostream m_stream;
    bool m_done = false;
};

} // namespace zel::cloud::sdk
