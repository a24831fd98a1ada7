// Stand-in until the container files are built: no item can be found.
#include "files/ContainerItems.h"

namespace ZEL::GP::detail {

std::optional<std::uint64_t> containerItemSize(const Path&) { return std::nullopt; }

} // namespace ZEL::GP::detail
