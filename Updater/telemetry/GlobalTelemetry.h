#pragma once

#include "TelemetryDoNothing.h"

#include <mutex>

namespace zel::cloud::client {

// The process-wide telemetry: every call goes, under one mutex, to the installed target (at first
// the built-in one that does nothing), so the installation worker and the GUI thread never overlap.
class GlobalTelemetry : public Telemetry {
public:
    static GlobalTelemetry& instance();

    // Not owned: whoever installs it keeps it alive while installed. Null restores the built-in one.
    void setTelemetry(Telemetry* target);

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setFeatureUsage(const FeatureUsage& usage) override;
    void trackInstallation(const InstallationEvent& event) override;

private:
    GlobalTelemetry() = default;

    TelemetryDoNothing m_doNothing;
    Telemetry* m_target = &m_doNothing;
    mutable std::mutex m_mutex;
};

} // namespace zel::cloud::client
