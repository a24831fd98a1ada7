#pragma once

#include "VolumeMonitor.h"

namespace zel::cloud::client {

// Watches nothing.
class DoNothingVolumeMonitor : public VolumeMonitor {
public:
    DoNothingVolumeMonitor() {}
    void checkAllVolumes() override {}
};

} // namespace zel::cloud::client
