#pragma once

#include "StorageInformation.h"

namespace zel::cloud::client {

// Knows no volume.
class DummyStorageInformation : public StorageInformation {
public:
    DummyStorageInformation() {}
};

} // namespace zel::cloud::client
