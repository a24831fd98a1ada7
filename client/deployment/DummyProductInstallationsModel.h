#pragma once

#include "ProductInstallationsModel.h"

namespace zel::cloud::client {

// No installations.
class DummyProductInstallationsModel : public ProductInstallationsModel {
public:
    DummyProductInstallationsModel() {}
};

} // namespace zel::cloud::client
