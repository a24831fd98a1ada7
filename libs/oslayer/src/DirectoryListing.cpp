#include "oslayer/DirectoryListing.h"

#include "HostEntry.h"
#include "oslayer/Files.h"
#include "oslayer/HostPath.h"

#include <dirent.h>

namespace zel::os {

std::unique_ptr<DirectoryListing> DirectoryListing::open(const std::string& folderWindowsText)
{
    const auto host = toHostPath(folderWindowsText);
    if (!host)
        return nullptr;
    DIR* dir = ::opendir(host->c_str());
    if (!dir)
        return nullptr;
    return std::unique_ptr<DirectoryListing>(new DirectoryListing(dir, *host == "/" ? std::string() : *host));
}

DirectoryListing::DirectoryListing(void* dir, std::string hostFolder)
    : m_dir(dir)
    , m_hostFolder(std::move(hostFolder))
    , m_entryPath(m_hostFolder + "/")
{
}

DirectoryListing::~DirectoryListing() { ::closedir(static_cast<DIR*>(m_dir)); }

bool DirectoryListing::next(FindEntry& out)
{
    while (const dirent* entry = ::readdir(static_cast<DIR*>(m_dir))) {
        // One text for every entry's host path: the folder part stays, only the name changes.
        std::string& path = m_entryPath;
        path.resize(m_hostFolder.size() + 1);
        path += entry->d_name;
        // A real folder (no link) needs no look of its own: it is a folder and never read-only;
        // only whether it is hidden is asked.
        const auto attributes = entry->d_type == DT_DIR ? detail::folderAttributes(path) : detail::hostAttributes(path);
        if (!attributes)
            continue; // removed while listing
        out.name = entry->d_name;
        out.attributes = *attributes;
        return true;
    }
    return false;
}

} // namespace zel::os
