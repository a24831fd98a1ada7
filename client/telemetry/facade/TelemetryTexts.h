#pragma once

#include "InstallationEvent.h"

#include <QtGlobal>

namespace zel::cloud::client::telemetryTexts {

// The texts the telemetry service receives for the numbers of the event records; "Unknown" for
// any number without one.
const char* phase(qint32 phase);
const char* state(qint32 state, InstallationForm form = InstallationForm::Client);
const char* installerType(qint32 type);
const char* installationType(qint32 type);
const char* source(qint32 source);
const char* downloadBackend(qint32 backend);

} // namespace zel::cloud::client::telemetryTexts
