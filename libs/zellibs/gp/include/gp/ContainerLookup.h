#pragma once

#include "gp/Path.h"

#include <cstdint>

namespace ZEL::GP {

// What Path::exists and Path::size answer for a file path with a container sub-path: the
// container is opened for reading over its whole length and the sub-path looked up in it.
bool containerItemExists(const Path& path);
// Size of the item the sub-path names; 0 when the container cannot be opened or has no such item.
std::uint64_t containerItemSize(const Path& path);

} // namespace ZEL::GP
