#include "oslayer/HostFolderNames.h"

#include "HostEntry.h"
#include "oslayer/Files.h"

#include <dirent.h>

namespace zel::os {

std::unique_ptr<HostFolderNames> HostFolderNames::open(const std::string& hostFolder)
{
    // No text names no folder (the root is "/").
    DIR* dir = hostFolder.empty() ? nullptr : ::opendir(hostFolder.c_str());
    if (!dir)
        return nullptr;
    return std::unique_ptr<HostFolderNames>(new HostFolderNames(dir, hostFolder == "/" ? std::string() : hostFolder));
}

HostFolderNames::HostFolderNames(void* dir, std::string hostFolder)
    : m_dir(dir)
    , m_hostFolder(std::move(hostFolder))
{
}

HostFolderNames::~HostFolderNames() { ::closedir(static_cast<DIR*>(m_dir)); }

bool HostFolderNames::next(NamedEntry& out)
{
    while (const dirent* entry = ::readdir(static_cast<DIR*>(m_dir))) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        out.name = name;
        out.kind = entry->d_type == DT_DIR ? NamedEntry::Kind::Folder
            : entry->d_type == DT_REG      ? NamedEntry::Kind::File
                                           : NamedEntry::Kind::Other;
        return true;
    }
    return false;
}

std::optional<std::uint32_t> HostFolderNames::attributes(const NamedEntry& entry) const
{
    const std::string path = pathOf(entry.name);
    // As DirectoryListing: a real folder needs no look of its own beyond its hidden mark.
    if (entry.kind == NamedEntry::Kind::Folder)
        return detail::folderAttributes(path);
    return detail::hostAttributes(path);
}

bool HostFolderNames::hidden(const NamedEntry& entry) const
{
    // The folder form asks only for the hidden mark, which files and folders carry alike.
    return (detail::folderAttributes(pathOf(entry.name)) & FileAttribute::Hidden) != 0;
}

} // namespace zel::os
