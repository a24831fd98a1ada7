#pragma once

#include <string>

namespace zel::os {

// Host folder for this user's local sockets and their lock files (named pipes and local servers on
// Windows are per session): $XDG_RUNTIME_DIR when it is a folder owned by the user and closed to
// others, else the system root's "run/" (created owner-only). Empty when neither can be had.
std::string localSocketFolder();

// localSocketFolder() + "/" + name, or empty.
std::string localSocketPath(const std::string& name);

} // namespace zel::os
