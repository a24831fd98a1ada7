#pragma once

#include <cstdint>
#include <optional>

namespace ZEL::GP {
class Path;
}

namespace ZEL::GP::detail {

// Size of the item that a File path's sub-path names inside its container file, read over the
// container's whole length; nullopt when the container cannot be opened or lacks the item.
std::optional<std::uint64_t> containerItemSize(const Path& file);

} // namespace ZEL::GP::detail
