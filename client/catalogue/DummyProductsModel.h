#pragma once

#include "ProductsModel.h"

namespace zel::cloud::client {

// Knows no products.
class DummyProductsModel : public ProductsModel {
public:
    explicit DummyProductsModel(IEasyPAL&) {}
};

} // namespace zel::cloud::client
