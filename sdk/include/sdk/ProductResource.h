#pragma once

#include "commons/UPID.h"

#include <map>
#include <string>
#include <vector>

namespace zel::cloud::sdk {

/// One resource that the service keeps for a product.
class ProductResource {
public:
    zel::commons::UPID resourceId;
    std::string key;
    std::string md5;
    std::string type;
    std::string value;
};

/// The resources of all products, ordered by product identifier.
using AllResources = std::map<zel::commons::UPID, std::vector<ProductResource>>;

} // namespace zel::cloud::sdk
