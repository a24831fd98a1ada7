/*
 * Ignores the downloads model it is given and overrides no method of its base.
 */
#pragma once

#include "ProductReinstallationModel.h"

namespace zel::cloud::client {

// Nothing to reinstall.
class DummyProductReinstallationModel : public ProductReinstallationModel {
public:
    explicit DummyProductReinstallationModel(ProductDownloadsModel&) {}
};

} // namespace zel::cloud::client
