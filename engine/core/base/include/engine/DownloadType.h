#pragma once

#include <cstdint>

namespace ZEL::PA {

// The kind of an available download as the account service names it; 3 never occurs.
enum eDownloadType : std::int32_t {
    NewProduct = 1,
    Update = 2,
    Addon = 4,
    Documentation = 5,
    Player = 6,
};

} // namespace ZEL::PA
