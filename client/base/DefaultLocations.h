#pragma once

#include "SystemDrive.h"

#include <QUrl>

namespace zel::cloud::client {

// The default folders of the configuration, as local-file URLs of host folders. The folders need
// not exist; each call asks the system again.
QUrl defaultDownloadLocation();
QUrl defaultAppLocation();
QUrl defaultContentLocation();
QUrl defaultRtasLocation();
QUrl defaultVstLocation();
QUrl defaultVst64Location();

} // namespace zel::cloud::client
