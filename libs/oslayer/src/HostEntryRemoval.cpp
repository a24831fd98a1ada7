/*
 * Removes one host file or one empty folder by host path, with false for a failure of the system
 * call.
 */
#include "oslayer/HostEntryRemoval.h"

#include <unistd.h>

namespace zel::os {

bool removeHostFile(const std::string& hostPath) { return ::unlink(hostPath.c_str()) == 0; }

bool removeEmptyHostFolder(const std::string& hostPath) { return ::rmdir(hostPath.c_str()) == 0; }

} // namespace zel::os
