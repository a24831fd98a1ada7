/*
 * Reports that it is not refreshing, at any time, and ignores its constructor's arguments.
 */
#pragma once

#include "OwnedProductsCheck.h"

namespace zel::cloud::client {

// Finds none.
class DoNothingOwnedProductsCheck : public OwnedProductsCheck {
public:
    DoNothingOwnedProductsCheck(VelmoApi&, IEasyPAL&) {}
    bool isRefreshing() const override { return false; }
};

} // namespace zel::cloud::client
