#pragma once

#include <commons/UPID.h>
#include <commons/VersionNumber.h>
#include <engine/Requirement.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The update filter written plainly over plain structs and hash maps: the reference that the
// update database's results are checked against and the floor its speed is measured against.
namespace productdb_fixtures {

struct PlainUpdate {
    zel::commons::UPID id;
    std::int32_t type = 2;
    zel::commons::VersionNumber version;
    std::string title;
    std::vector<zel::commons::UPID> products; // ascending, unique
    std::vector<std::pair<zel::commons::UPID, ZEL::PX3::Requirement>> requirements;
    std::vector<std::pair<zel::commons::UPID, ZEL::PX3::Requirement>> dependencies;
};

struct PlainInstalled {
    std::uint32_t productType = 0;
    std::vector<std::pair<std::int32_t, zel::commons::VersionNumber>> targets; // ascending targets
};

using PlainInstallation = std::unordered_map<zel::commons::UPID, PlainInstalled>;

// The surviving ids of the given type (0: all), ordered by title, then id. `updates` is in
// ascending id order without repeated ids.
std::vector<zel::commons::UPID> plainFilter(const std::vector<PlainUpdate>& updates, const PlainInstallation& installed,
    std::int32_t type);

} // namespace productdb_fixtures
