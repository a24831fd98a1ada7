#pragma once

#include "FeatureUsage.h"
#include "InstallationEvent.h"

namespace zel::cloud::client {

// The telemetry of the client and of Upshift: the rest of either program reports through this and
// never calls the telemetry library itself (Upshift has no relocations to report). The records are
// only read during the call, except the feature usage, which is kept.
class Telemetry {
public:
    virtual ~Telemetry() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setFeatureUsage(const FeatureUsage& usage) = 0;
    virtual void trackBatchRelocation(const BatchRelocationEvent& event) = 0;
    virtual void trackRelocation(const RelocationEvent& event) = 0;
    virtual void trackInstallation(const InstallationEvent& event) = 0;
};

} // namespace zel::cloud::client
