#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel::os {

// Maps a Windows path ("C:\Users\x", "z:/home") to the host path it stands for, at the point where
// Windows would take the UTF-16 path. Components that exist on the host under another case are found
// case-insensitively when the exact name is missing, as Windows would; missing components keep the
// case given. UNC paths, relative paths and unknown drives have no mapping (nullopt = "not found").
std::optional<std::string> toHostPath(std::string_view windowsText);

// The Windows form of an absolute host path: below a drive's host root it gets that drive's letter
// (the deepest root wins), everything else is on Z:. A relative host path is taken as is.
std::string fromHostPath(std::string_view hostPath);

} // namespace zel::os
