/*
 * Holds the arguments of the client's syncEvents and syncApplication calls, with count and flag
 * defaulting to zero and false.
 */
#pragma once

#include <cstdint>
#include <string>

namespace ploom {

struct SyncEventsRequest {
    std::string upid;
    std::uint64_t numSyncEvents = 0;
    bool removeSyncEvents = false;
};

struct SyncApplicationRequest {
    std::string upid;
    std::string executablePath;
};

} // namespace ploom
