#pragma once

#include <commons/VersionNumber.h>

#include <string>

namespace ZEL::PX3 {

// The identity of one installed resource set: written to its meta file and compared with it.
struct ResourceDescriptor {
    zel::commons::VersionNumber version;
    std::string vendor; // empty for the maker's own products
    std::string name;   // product name
    std::string type;   // resource type text
};

// The key of a resource set's level in the resource cache: vendor + "|" + name, or the name alone
// when the vendor is empty.
std::string resourceLevelKey(const ResourceDescriptor& descriptor);

} // namespace ZEL::PX3
