#pragma once

#include "gp/Path.h"

#include "oslayer/DirectoryListing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ZEL::GP {

// Lists the entries of a folder, depth first and in the file system's order, optionally of every
// folder below it, filtered by file type: slot 0 (or none) returns everything, slot 1 only folders,
// any other type only the files of that type. Hidden entries are neither returned nor entered;
// symbolic links to folders are returned but never entered. A folder comes before its contents.
class DirectoryIterator {
public:
    static constexpr std::uint32_t Descend = 1;
    // The start folder and 99 levels below it; deeper folders are returned but not entered.
    static constexpr int kMaxLevels = 100;

    // Walks the folder of root (the folder itself, or a file's folder). No system call yet.
    DirectoryIterator(FileType* filterType, const Path& root, std::uint32_t options);
    ~DirectoryIterator();
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    // The next entry that passes the filter; false (with out empty) when the walk is over.
    bool next(Path& out);
    // Closes the listings still open.
    void close();

private:
    bool returnsFolders() const;
    bool returnsAnyFile() const;
    void leaveLevel();
    // Splits the folder now listed into m_folder, which each of its entries' paths starts from.
    void enterFolder();

    std::uint32_t m_options;
    FileType* m_filterType;
    int m_depth = 0;
    std::array<std::unique_ptr<zel::os::DirectoryListing>, kMaxLevels> m_handles;
    std::array<bool, kMaxLevels> m_mustStart{};
    std::string m_currentFolder;
    Path m_folder;
    zel::os::FindEntry m_entry;
};

} // namespace ZEL::GP
