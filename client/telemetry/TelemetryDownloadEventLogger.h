#pragma once

namespace zel::cloud::client {

// Reports events of one kind to the telemetry back end.
class TelemetryDownloadEventLogger {
public:
    TelemetryDownloadEventLogger() {}
};

} // namespace zel::cloud::client
