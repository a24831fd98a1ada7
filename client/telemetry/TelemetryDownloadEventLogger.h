#pragma once

#include "DownloadEventLogger.h"
#include "PhaseEventLogger.h"

#include <QElapsedTimer>

namespace zel::cloud::client {

// Downloads as "Installation" events of the phase "Download".
template <class Timer = QElapsedTimer>
class TelemetryDownloadEventLogger : public PhaseEventLogger<DownloadEventLogger, Timer, 2> {
};

} // namespace zel::cloud::client
