#pragma once

#include "commons/UPID.h"

#include <string>
#include <unordered_map>

namespace zel::cloud::sdk {

struct Changelog {
    zel::commons::UPID upid;
    std::string html;
};

/// Remote feature toggles of a product: key to value.
using FeatureToggles = std::unordered_map<std::string, std::string>;

} // namespace zel::cloud::sdk
