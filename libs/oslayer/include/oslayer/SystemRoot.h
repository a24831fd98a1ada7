#pragma once

#include <string>

namespace zel::os {

// Host folder that stands for "the machine": drive C:, the registry, devices, mounts and sockets all
// live below it. Taken from ZEL_SYSTEM_ROOT (default $XDG_DATA_HOME/velmora-system, i.e.
// ~/.local/share/velmora-system) each time it is asked, and created when missing.
std::string systemRoot();

// systemRoot() + "/" + relative, with the parent folders of the result created.
std::string systemRootPath(const std::string& relative);

// Creates a host folder and its parents (mode 0755 unless given); true when it exists afterwards.
bool makeHostFolders(const std::string& hostPath, unsigned mode = 0755);

} // namespace zel::os
