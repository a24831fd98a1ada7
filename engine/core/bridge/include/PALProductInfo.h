#pragma once

#include <commons/UPID.h>

#include <string>

namespace zel::cloud::client {

// What the catalogue shows of one product.
struct PALProductInfo {
    zel::commons::UPID upid;
    std::string displayName;
    std::string company;
    std::string vendor;
    std::string website;
    std::string playerName; // the player that plays this content, or empty
};

} // namespace zel::cloud::client
