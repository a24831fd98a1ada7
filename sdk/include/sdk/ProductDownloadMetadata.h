/*
 * Plain value types that describe a downloadable artifact, with its requirements, dependencies and
 * files held by value, so copying an artifact copies its lists too.
 */
#pragma once

#include "commons/UPID.h"
#include "commons/VersionNumber.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::cloud::sdk {

/// One downloadable artifact of a product. The enumerations carry the wire numbers; values
/// outside the known range become 0.
class ProductDownloadMetadata {
public:
    struct Requirement {
        zel::commons::UPID upid;
        zel::commons::VersionNumber minVersion;
        zel::commons::VersionNumber maxVersion;
        /// 2 when negated, otherwise 0.
        std::int32_t modifier = 0;
    };
    // Unlike a Requirement, this has no upper version bound and cannot be negated.
    struct Dependency {
        zel::commons::UPID upid;
        zel::commons::VersionNumber minVersion;
    };
    struct File {
        std::string targetFile;
        std::int32_t targetDir = 0;
        // 64 bits wide, so sizes of 4 GiB and more fit.
        std::uint64_t fileSize = 0;
        std::int32_t type = 0;
        std::string url;
    };

    zel::commons::UPID updateId;
    zel::commons::UPID upid;
    std::string title;
    zel::commons::VersionNumber version;
    // 0 is both the initial value and the result of an unknown wire number, so readers cannot tell
    // the two apart.
    std::int32_t platform = 0;
    // Without an assignment this holds the clock's epoch, not an invalid date.
    std::chrono::system_clock::time_point releaseDate;
    std::int32_t type = 0;
    std::int32_t priority = 0;
    std::string info;
    std::string osMin;
    std::string osMax;
    std::int32_t status = 0;
    std::int32_t language = 0;
    bool authRequired = false;
    bool headVersion = false;
    std::vector<Requirement> requirements;
    std::vector<Dependency> dependencies;
    std::vector<File> files;
};

} // namespace zel::cloud::sdk
