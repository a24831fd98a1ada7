#pragma once

#include <engine/SupportsLogging.h>

#include <gp/Path.h>

#include <cstdint>
#include <mutex>

namespace ZEL::PX3 {

// The engine's download manager: its enabled flag and its download folder. One per process.
// Transfer codes: 0 ok, 112 not initialised, 113 invalid file list, job or folder, 116 the
// download folder cannot be used.
class DownloadManager2 : public SupportsLogging {
public:
    static DownloadManager2& instance();

    // Always 0.
    int enable();
    bool isEnabled() const;
    // 0 when the folder exists or was created, 113 for an empty path, 116 when it cannot be made.
    int setDownloadDir(const ZEL::GP::Path& folder);
    ZEL::GP::Path downloadDir() const;
    // Drops every job.
    void clear();

private:
    DownloadManager2() = default;

    mutable std::mutex m_mutex;
    bool m_enabled = false;
    ZEL::GP::Path m_folder;
};

} // namespace ZEL::PX3
