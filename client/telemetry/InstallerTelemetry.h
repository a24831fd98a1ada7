#pragma once

#include <QObject>

namespace zel::cloud::client {
class ContentInstallation;
class InstallerManager;
class TelemetryInstallationEventLogger;
}

namespace zel::cloud::client {

// Connects the signals of the objects it is built from; it owns nothing.
class InstallerTelemetry : public QObject {
    Q_OBJECT
public:
    InstallerTelemetry(ContentInstallation&, TelemetryInstallationEventLogger&) {}
    InstallerTelemetry(InstallerManager&, TelemetryInstallationEventLogger&) {}
};

} // namespace zel::cloud::client
