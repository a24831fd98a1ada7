#pragma once

#include "StorageInformation.h"

namespace zel::cloud::client {

// The system's answer, through the platform layer.
class RealStorageInformation : public StorageInformation {
public:
    Volume volume(const QString& hostFolder) const override { return volumeOf(hostFolder); }
    // The same, for callers that hold no object of this class.
    static Volume volumeOf(const QString& hostFolder);
};

} // namespace zel::cloud::client
