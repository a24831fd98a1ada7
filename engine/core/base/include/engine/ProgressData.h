#pragma once

#include <cstdint>

// Progress of an engine operation as its listeners receive it. For a download in phase 2 the
// amounts are bytes; a scan reports the item it is at as done and the item count as total.
struct tProgressData {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t counter3 = 0; // files in the job, for downloads
    std::uint64_t counter4 = 0; // files done, for downloads
    std::int32_t phase = 0; // 1 connecting, 2 transferring, 3 finalizing, else 0
    std::int32_t state = 0;
};
