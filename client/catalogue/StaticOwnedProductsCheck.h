#pragma once

#include "OwnedProductsCheck.h"

namespace zel::cloud::client {

// Products treated as owned because the configuration names them; it never refreshes.
class StaticOwnedProductsCheck : public OwnedProductsCheck {
public:
    bool isRefreshing() const override { return false; }
};

} // namespace zel::cloud::client
