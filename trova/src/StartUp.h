#pragma once

#include "TrackingConfiguration.h"

#include <commons/VersionNumber.h>

#include <string>

namespace zel::trova {

// The configuration the worker uses now: the stored one (or "nothing") with the project token.
TrackingConfiguration currentConfiguration();

// Stores a downloaded configuration by the version rule, then starts the worker.
void configurationHandled(bool downloaded, const std::string& body);

// Whether "Application end" is queued at shutdown.
bool sendsApplicationEnd();
// The last steps of shutdown: "trova-init" 0, application name "Shared", consent read anew.
void resetStartUpState();
// Whether shutdown has begun; the worker is not started afterwards.
bool isShuttingDown();
void beginShutdown();

// The machine's and the application's common properties.
void setSystemProperties(const std::string& applicationName, const zel::commons::VersionNumber& version,
    const std::string& flavour, const std::string& userKind, const std::string& userId);

} // namespace zel::trova
