/*
 * Answers a lookup for any UPID with a default-constructed ProductInstallation, so callers get an
 * empty record.
 */
#pragma once

#include "ProductInstallationsModel.h"

namespace zel::cloud::client {

// No installations.
class DummyProductInstallationsModel : public ProductInstallationsModel {
public:
    DummyProductInstallationsModel() {}
    ProductInstallation installation(const commons::UPID&) const override { return {}; }
};

} // namespace zel::cloud::client
