#pragma once

#include <QUrl>

#include <string>

namespace zel::cloud::client {

// The default folders of the configuration, as local-file URLs of host folders. The folders need
// not exist; each call asks the system again.
QUrl defaultDownloadLocation();
QUrl defaultAppLocation();
QUrl defaultContentLocation();
QUrl defaultRtasLocation();
QUrl defaultVstLocation();
QUrl defaultVst64Location();

// Windows text of the system drive's root, for example "C:\\".
std::string systemDriveRoot();

} // namespace zel::cloud::client
