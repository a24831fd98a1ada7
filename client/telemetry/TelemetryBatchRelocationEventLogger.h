#pragma once

namespace zel::cloud::client {

// Reports events of one kind to the telemetry back end.
class TelemetryBatchRelocationEventLogger {
public:
    TelemetryBatchRelocationEventLogger() {}
};

} // namespace zel::cloud::client
