#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::PX3 {

// The definition of one resource type, as the resource manager registers it.
struct ResourceTypeDescriptor {
    enum StorageType : std::int32_t {
        File = 0,
        Database = 1,
        JSONDistributedDatabase = 2
    };

    std::int32_t storageType = File; // any other value is refused
    // Also the folder name below each resource folder, the table name in a database and the file
    // name in a distributed database.
    std::string name;
    // Without the dot, in search order; required for file types, ignored otherwise.
    std::vector<std::string> extensions;
};

} // namespace ZEL::PX3
