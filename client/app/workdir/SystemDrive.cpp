#include "SystemDrive.h"

#include "oslayer/KnownFolders.h"

namespace zel::cloud::client {

// The drive that holds the system's program folders.
std::string systemDriveRoot()
{
    return zel::os::knownFolder(zel::os::KnownFolder::ProgramFiles).substr(0, 3);
}

} // namespace zel::cloud::client
