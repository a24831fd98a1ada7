#pragma once

#include "InstalledProductsModel.h"

namespace zel::cloud::client {

// No product installed.
class DummyInstalledProductsModel : public InstalledProductsModel {
public:
    DummyInstalledProductsModel() {}
};

} // namespace zel::cloud::client
