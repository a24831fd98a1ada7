// Start steps of the parts not built yet: the device-change window and the volume table.
// Replaced by their own parts.
#include "common/LibraryParts.h"

namespace ZEL::GP::detail {

bool createDeviceChangeWindow() { return true; }
void destroyDeviceChangeWindow() {}
void startVolumeTable() {}
void stopVolumeTable() {}

} // namespace ZEL::GP::detail
