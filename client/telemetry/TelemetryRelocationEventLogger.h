#pragma once

namespace zel::cloud::client {

// Reports events of one kind to the telemetry back end.
class TelemetryRelocationEventLogger {
public:
    TelemetryRelocationEventLogger() {}
};

} // namespace zel::cloud::client
