#pragma once

#include "FeatureUsage.h"

#include "commons/VersionNumber.h"
#include "trova/Value.h"

#include <QString>

// The start and the end of the telemetry library as both programs' facades run them. Needs the Qt
// application object (screens, data folder).
namespace zel::cloud::client::trovaSession {

// Starts the library for "Orvane" with the version: the screens as common properties, the cache
// file "trova_cache" (at most 1500 events) in the per-user application data folder, no automatic
// "Application end" (the facade sends its own), mode 0 with the system properties, sending on.
void start(const commons::VersionNumber& version);

// Queues "Application end" (with the usage's four properties when one is given) when the facade
// was started, then ends the library, which writes the cache file.
void end(bool started, const FeatureUsage* usage);

// A text property as UTF-8.
zel::trova::Value text(const QString& value);

} // namespace zel::cloud::client::trovaSession
