#pragma once

#include "Telemetry.h"

#include "commons/VersionNumber.h"

namespace zel::cloud::client {

// The working telemetry: starts the telemetry library for "Orvane" with the program's version when
// built (screen properties, the cache file in the per-user application data folder, the start
// event) and ends it when destroyed, after sending "Application end" with the stored feature usage.
// One per process; needs the Qt application object for the screens and the data folder. The form
// says how the program's "Installation" events read.
class TelemetryTROVA : public Telemetry {
public:
    explicit TelemetryTROVA(const commons::VersionNumber& version, InstallationForm form = InstallationForm::Client);
    ~TelemetryTROVA() override;
    TelemetryTROVA(const TelemetryTROVA&) = delete;
    TelemetryTROVA& operator=(const TelemetryTROVA&) = delete;

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setFeatureUsage(const FeatureUsage& usage) override;
    void trackBatchRelocation(const BatchRelocationEvent& event) override;
    void trackRelocation(const RelocationEvent& event) override;
    void trackInstallation(const InstallationEvent& event) override;

private:
    bool m_initialised = false;
    FeatureUsage m_featureUsage;
    bool m_hasFeatureUsage = false;
    InstallationForm m_form;
};

} // namespace zel::cloud::client
