#pragma once

#include "oslayer/HostPath.h"

#include <string>

namespace ZEL::GP::test {

// Host path of a Windows path on the test's own machine.
inline std::string host(const std::string& windowsText) { return zel::os::toHostPath(windowsText).value_or(""); }

} // namespace ZEL::GP::test
