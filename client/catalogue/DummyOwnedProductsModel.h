/*
 * Adds only a default constructor, leaving the base class's behaviour as it is.
 */
#pragma once

#include "OwnedProductsModel.h"

namespace zel::cloud::client {

// Owns nothing.
class DummyOwnedProductsModel : public OwnedProductsModel {
public:
    DummyOwnedProductsModel() {}
};

} // namespace zel::cloud::client
