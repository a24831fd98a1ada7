#pragma once

#include <commons/UPID.h>
#include <commons/VersionNumber.h>
#include <engine/DownloadType.h>
#include <engine/Requirement.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZEL::PA {

// One file of an available update.
struct DownloadFileSetInfo {
    std::string url;
    std::int32_t fileType = 0; // DownloadFileType
    std::int32_t targetDir = 0; // TargetDirKind
    std::uint64_t size = 0;
    std::string targetFile;
};

// The texts the account service writes, looked up lower-cased; an unknown text gives 0.
std::int32_t downloadTypeFromText(const std::string& text);
std::int32_t downloadFileTypeFromText(const std::string& text);
std::int32_t targetDirKindFromText(const std::string& text);

} // namespace ZEL::PA

namespace ZEL::PX3 {

std::int32_t updateVariantFromText(const std::string& text);
std::int32_t updateStatusFromText(const std::string& text);

// A product the update needs, with the versions it accepts.
using UpdateDependency = std::pair<zel::commons::UPID, Requirement>;

// One download the account service offers.
struct UpdateInfo2 {
    zel::commons::UPID updateId;
    std::string title;
    std::string info;
    std::int32_t type = ZEL::PA::Update;
    std::int32_t category = 3; // maintenance
    std::int32_t language = 0;
    Requirement platform;
    boost::gregorian::date releaseDate; // not a date
    zel::commons::VersionNumber version;
    std::uint64_t totalSize = 0;
    std::int32_t variant = 0;
    std::int32_t status = 0;
    bool authRequired = true;
    std::set<zel::commons::UPID> products;
    std::vector<UpdateDependency> requirements;
    std::vector<UpdateDependency> dependencies;
    std::vector<ZEL::PA::DownloadFileSetInfo> files;
};

} // namespace ZEL::PX3
