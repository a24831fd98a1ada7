/*
 * Defines what a telemetry back end must offer: a collection switch that can be read back, and a
 * way to take in the feature usage record.
 */
#pragma once

#include "commons/VersionNumber.h"
#include "FeatureUsage.h"

namespace zel::cloud::client {

// The telemetry back end.
class Telemetry {
public:
    virtual ~Telemetry() = default;
    virtual void setUsageDataCollectionEnabled(bool) = 0;
    virtual bool isUsageDataCollectionEnabled() const = 0;
    virtual void setFeatureUsage(const FeatureUsage&) = 0;
};

} // namespace zel::cloud::client
