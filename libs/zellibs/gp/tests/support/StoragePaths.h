#pragma once

// Paths on drive C: of the per-test system root, and files put there.
#include "gp/Path.h"

#include <string>

namespace zel::test {

// Host form of a Windows path (a test failure when it has none).
std::string hostOf(const std::string& windowsText);
// A file path with the default file type, so that storages may create it.
ZEL::GP::Path filePath(const std::string& windowsText);
// Writes the bytes to the file that the Windows path names (folders created).
void putFile(const std::string& windowsText, const std::string& bytes);

} // namespace zel::test
