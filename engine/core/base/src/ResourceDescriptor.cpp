#include "engine/ResourceDescriptor.h"

namespace ZEL::PX3 {

std::string resourceLevelKey(const ResourceDescriptor& descriptor)
{
    if (descriptor.vendor.empty())
        return descriptor.name;
    return descriptor.vendor + "|" + descriptor.name;
}

} // namespace ZEL::PX3
