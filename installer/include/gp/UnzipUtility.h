#pragma once

#include <cstdint>
#include <string>

namespace ZEL::GP {

class IUnzipUtility {
public:
    virtual ~IUnzipUtility() = default;
    // Writes every entry below an existing folder (Windows text).
    virtual void extract(const std::wstring& outputFolder) = 0;
    virtual std::uint64_t countFiles() = 0;
};

// A ZIP archive read with minizip. The constructor opens it (std::invalid_argument when it is
// missing, std::runtime_error when it cannot be opened). Entry names that are absolute, carry a
// drive or a ".." component, or do not fit 260 bytes are refused (std::runtime_error); files are
// written without following links, link entries as plain files holding their text.
class UnzipUtility : public IUnzipUtility {
public:
    explicit UnzipUtility(const std::wstring& archivePath);
    // Closes the archive if close() was not called; a failure here is swallowed, never ending the process.
    ~UnzipUtility() override;
    UnzipUtility(const UnzipUtility&) = delete;
    UnzipUtility& operator=(const UnzipUtility&) = delete;

    void extract(const std::wstring& outputFolder) override;
    std::uint64_t countFiles() override;
    // Closes now; throws std::runtime_error "Archive could not be closed." when that fails.
    void close();

private:
    std::wstring m_archivePath;
    void* m_archive = nullptr;
};

} // namespace ZEL::GP
