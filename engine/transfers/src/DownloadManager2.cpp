#include "transfers/DownloadManager2.h"

namespace ZEL::PX3 {

DownloadManager2& DownloadManager2::instance()
{
    static DownloadManager2 manager;
    return manager;
}

int DownloadManager2::enable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = true;
    return 0;
}

bool DownloadManager2::isEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

int DownloadManager2::setDownloadDir(const ZEL::GP::Path& folder)
{
    if (folder.isEmpty() || folder.fullText.empty())
        return 113;
    ZEL::GP::Path directory = folder;
    if (directory.kind != ZEL::GP::Path::Directory)
        directory.setDirectory(folder.fullText); // a folder named without its final separator
    if (!directory.directoryExists() && (!directory.createDirectories(true) || !directory.directoryExists()))
        return 116;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folder = directory;
    return 0;
}

ZEL::GP::Path DownloadManager2::downloadDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder;
}

void DownloadManager2::clear()
{
    // No jobs are kept yet; the folder and the enabled flag stay for the next start.
}

} // namespace ZEL::PX3
