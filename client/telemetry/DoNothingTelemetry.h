/*
 * Implements the telemetry interface without any state, so collection still reads as off after it
 * was switched on.
 */
#pragma once

#include "Telemetry.h"

namespace zel::cloud::client {

// Sends nothing and keeps nothing.
class DoNothingTelemetry : public Telemetry {
public:
    explicit DoNothingTelemetry(const zel::commons::VersionNumber&) {}
    void setUsageDataCollectionEnabled(bool) override {  }
    bool isUsageDataCollectionEnabled() const override { return false; }
    void setFeatureUsage(const FeatureUsage&) override {  }
};

} // namespace zel::cloud::client
