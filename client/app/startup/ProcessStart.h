#pragma once

#include "commons/VersionNumber.h"

namespace zel::cloud::client {

// Starts the platform library, the XML layer and the engine API, in this order, on the thread
// that runs main.
void initializePlatformLibrary();
// Stops them again in the reverse order, after every other thread has ended.
void shutDownPlatformLibrary();

// Keeps the system and the display from sleeping while the client runs.
void keepSystemAwake();

// The version of the operating system the self-update check reports.
commons::VersionNumber operatingSystemVersion();

} // namespace zel::cloud::client
