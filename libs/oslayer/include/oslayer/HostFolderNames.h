#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zel::os {

// One entry of a folder listed by name alone, with the kind the listing itself reports.
struct NamedEntry {
    enum class Kind {
        Folder, // a real folder, no link
        File, // a regular file, no link
        Other // a link, or a kind the file system did not report: only its attributes tell
    };
    std::string name;
    Kind kind = Kind::Other;
};

// The entries of a folder given by its host path (FolderEntries::hostPath and the like), without a
// look at each one: a caller that picks a few entries by name asks about those alone, and gets
// what DirectoryListing would have reported of them. "." and ".." are left out.
class HostFolderNames {
public:
    // Null when the folder cannot be listed (missing, not a folder, an empty text).
    static std::unique_ptr<HostFolderNames> open(const std::string& hostFolder);
    ~HostFolderNames();
    HostFolderNames(const HostFolderNames&) = delete;
    HostFolderNames& operator=(const HostFolderNames&) = delete;

    bool next(NamedEntry& out);
    // The FileAttribute bits DirectoryListing reports for the entry; nullopt when it is gone.
    std::optional<std::uint32_t> attributes(const NamedEntry& entry) const;
    // Whether the entry counts as hidden (a leading dot, or the hidden mark), without the look at
    // its kind that attributes() takes.
    bool hidden(const NamedEntry& entry) const;
    // The host path of an entry.
    std::string pathOf(const std::string& name) const { return m_hostFolder + "/" + name; }

private:
    HostFolderNames(void* dir, std::string hostFolder);
    void* m_dir;
    std::string m_hostFolder;
};

} // namespace zel::os
