#pragma once

#include "VolumeMonitor.h"

namespace zel::cloud::client {

// Watches nothing, so it never holds a volume locked.
class DoNothingVolumeMonitor : public VolumeMonitor {
public:
    DoNothingVolumeMonitor() {}
    int lockedVolumeCount() const override { return 0; }
    void forgetMedia() override {}
    void checkAllVolumes() override {}
};

} // namespace zel::cloud::client
