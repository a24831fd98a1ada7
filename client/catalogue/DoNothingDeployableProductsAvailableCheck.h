/*
 * Adds only a constructor that ignores its argument; update() and the signals are inherited as
 * they are.
 */
#pragma once

#include "DeployableProductsAvailableCheck.h"

namespace zel::cloud::client {

// Never finds any.
class DoNothingDeployableProductsAvailableCheck : public DeployableProductsAvailableCheck {
public:
    explicit DoNothingDeployableProductsAvailableCheck(ProductDownloadsModel&) {}
};

} // namespace zel::cloud::client
