#pragma once

#include <commons/DownloadID.h>
#include <commons/UPID.h>
#include <commons/VersionNumber.h>

#include <cstdint>
#include <string>

namespace zel::cloud::client {

// What the catalogue reads of one available download through its update handle.
struct PALUpdateInfo {
    zel::commons::DownloadID downloadId;
    zel::commons::UPID upid;
    std::string title;
    zel::commons::VersionNumber version;
    std::uint64_t size = 0;
};

} // namespace zel::cloud::client
