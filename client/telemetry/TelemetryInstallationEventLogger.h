#pragma once

namespace zel::cloud::client {

// Reports events of one kind to the telemetry back end.
class TelemetryInstallationEventLogger {
public:
    TelemetryInstallationEventLogger() {}
};

} // namespace zel::cloud::client
