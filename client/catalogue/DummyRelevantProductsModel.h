/*
 * Ignores the three models it is constructed with, connects to none of them, and does nothing on
 * reset.
 */
#pragma once

#include "RelevantProductsModel.h"

namespace zel::cloud::client {

// No relevant products.
class DummyRelevantProductsModel : public RelevantProductsModel {
public:
    DummyRelevantProductsModel(ProductDownloadsModel&, InstalledProductsModel&, ProductInstallationsModel&) {}
    void reset() override {}
};

} // namespace zel::cloud::client
