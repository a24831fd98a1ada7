#pragma once

#include "InstallationEventLogger.h"
#include "PhaseEventLogger.h"

#include <QElapsedTimer>

namespace zel::cloud::client {

// Installations as "Installation" events of the phase "Installation".
template <class Timer = QElapsedTimer>
class TelemetryInstallationEventLogger : public PhaseEventLogger<InstallationEventLogger, Timer, 4> {
};

} // namespace zel::cloud::client
