#pragma once

#include <string>

namespace zel::os {

// Host path of the running executable (GetModuleFileName of the process), never truncated;
// empty when it cannot be read.
std::string executableHostPath();

// Windows form of executableHostPath().
std::string executablePath();

} // namespace zel::os
