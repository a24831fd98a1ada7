#pragma once

#include "Telemetry.h"

#include "commons/VersionNumber.h"

namespace zel::cloud::client {

// The updater's working telemetry: starts the telemetry library for "Orvane" with the updater's
// own version when built (screen properties, the cache file in the per-user application data
// folder, the start time on the system clock) and ends it when destroyed, after sending
// "Application end". One per process; needs the Qt application object.
class TelemetryTROVA : public Telemetry {
public:
    explicit TelemetryTROVA(const commons::VersionNumber& version);
    ~TelemetryTROVA() override;
    TelemetryTROVA(const TelemetryTROVA&) = delete;
    TelemetryTROVA& operator=(const TelemetryTROVA&) = delete;

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setFeatureUsage(const FeatureUsage& usage) override;
    void trackInstallation(const InstallationEvent& event) override;

private:
    bool m_initialised = false;
    FeatureUsage m_featureUsage;
    bool m_hasFeatureUsage = false;
};

// The texts the telemetry service receives for the updater's record numbers; "Unknown" for any
// number without one.
namespace telemetryTexts {
const char* phase(qint32 phase);
const char* state(qint32 state);
const char* installerType(qint32 type);
const char* source(qint32 source);
const char* downloadBackend(qint32 backend);
} // namespace telemetryTexts

} // namespace zel::cloud::client
