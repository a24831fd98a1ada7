#pragma once

#include "oslayer/HResult.h"

#include <string>
#include <vector>

namespace zel::rigwell {

// A hardware id longer than this is refused: Windows would cut it and create a device with another id.
constexpr std::size_t kMaxHardwareId = 197;

// Runs the split command line (the program path first); the HRESULT the program ends with.
// Too few arguments show the usage box.
zel::os::HResult runRigwell(const std::vector<std::string>& arguments);

} // namespace zel::rigwell
