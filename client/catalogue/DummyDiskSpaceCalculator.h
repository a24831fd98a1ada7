/*
 * Returns value-initialised sizes whatever the flag says, and keeps none of the objects its
 * constructor is given.
 */
#pragma once

#include "DiskSpaceCalculator.h"

namespace zel::cloud::client {

// Nothing pending needs space.
class DummyDiskSpaceCalculator : public DiskSpaceCalculator {
public:
    DummyDiskSpaceCalculator(IEasyPAL&, ProductDownloadsModel&, ProductInstallationsModel&) {}
    RequiredSizes requiredSizes(bool) override { return {}; }
};

} // namespace zel::cloud::client
