#pragma once

#include <string>

namespace zel::cloud::client {

// Windows text of the system drive's root, for example "C:\\".
std::string systemDriveRoot();

} // namespace zel::cloud::client
