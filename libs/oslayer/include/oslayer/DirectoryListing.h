#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zel::os {

// One entry of a folder, as FindFirstFile/FindNextFile report it.
struct FindEntry {
    std::string name; // UTF-8; "." and ".." are listed too, as on Windows
    std::uint32_t attributes = 0; // FileAttribute bits (oslayer/Files.h)
};

// The find handle of FindFirstFile(folder + "\*.*"): the entries of one folder in the order the file
// system returns them, unsorted. Closed when destroyed (FindClose).
class DirectoryListing {
public:
    // Null when the folder cannot be listed (missing, not a folder, no host mapping).
    static std::unique_ptr<DirectoryListing> open(const std::string& folderWindowsText);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // FindNextFile: false when the folder has no more entries.
    bool next(FindEntry& out);

private:
    DirectoryListing(void* dir, std::string hostFolder);
    void* m_dir;
    std::string m_hostFolder;
    std::string m_entryPath;
};

} // namespace zel::os
