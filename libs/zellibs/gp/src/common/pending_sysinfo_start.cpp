// Start step of the system facts, not built yet. Replaced by the system-information part.
#include "common/LibraryParts.h"

namespace ZEL::GP::detail {

void detectOperatingSystemAtStart() {}

} // namespace ZEL::GP::detail
