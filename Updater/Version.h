#pragma once

#include "commons/VersionNumber.h"

namespace zel::cloud::client::selfupdatehelper {

// The updater's own version, which its telemetry reports as the application's.
inline const commons::VersionNumber kUpshiftVersion{1, 9, 1, 103, true};

} // namespace zel::cloud::client::selfupdatehelper
