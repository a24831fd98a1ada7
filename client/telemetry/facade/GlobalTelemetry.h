#pragma once

#include "TelemetryDoNothing.h"

#include <mutex>

namespace zel::cloud::client {

// The process-wide telemetry: every call goes, under one mutex, to the installed target (at first
// the built-in one that does nothing), so the loggers on worker threads and the window's calls
// never overlap.
class GlobalTelemetry : public Telemetry {
public:
    static GlobalTelemetry& instance();

    // The target is not owned: whoever installs it keeps it alive while installed. Null restores
    // the built-in one.
    void setTelemetry(Telemetry* target);

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setFeatureUsage(const FeatureUsage& usage) override;
    void trackBatchRelocation(const BatchRelocationEvent& event) override;
    void trackRelocation(const RelocationEvent& event) override;
    void trackInstallation(const InstallationEvent& event) override;

private:
    GlobalTelemetry() = default;

    TelemetryDoNothing m_doNothing;
    Telemetry* m_target = &m_doNothing;
    mutable std::mutex m_mutex;
};

} // namespace zel::cloud::client
