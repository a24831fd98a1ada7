#include "isomount/VirtualDiskImpl.h"

namespace zel::isomount {

// Without the layer's device table there is no device of the maker's driver: opening it fails as
// on a machine where the driver is not installed.
VirtualDiskImplZelDriver::~VirtualDiskImplZelDriver() = default;
bool VirtualDiskImplZelDriver::mount() { return false; }
bool VirtualDiskImplZelDriver::unmount() { return false; }
zel::os::HResult startAutorunMonitor() { return static_cast<zel::os::HResult>(0x80040154); }

} // namespace zel::isomount
