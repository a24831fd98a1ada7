#pragma once

#include "Telemetry.h"

namespace zel::cloud::client {

// Sends nothing and keeps nothing; the target until the real telemetry is installed.
class TelemetryDoNothing : public Telemetry {
public:
    void setEnabled(bool) override {}
    bool isEnabled() const override { return false; }
    void setFeatureUsage(const FeatureUsage&) override {}
    void trackBatchRelocation(const BatchRelocationEvent&) override {}
    void trackRelocation(const RelocationEvent&) override {}
    void trackInstallation(const InstallationEvent&) override {}
};

} // namespace zel::cloud::client
