// What Path::exists and Path::size answer for a file path with a container sub-path.
#include "files/ContainerItems.h"

#include "gp/FileContainerStorage.h"

namespace ZEL::GP::detail {

std::optional<std::uint64_t> containerItemSize(const Path& file)
{
    if (file.kind != Path::File || file.subPath.empty())
        return std::nullopt;
    FileContainerStorage container;
    if (!container.open(file, OpenRead) || !container.child())
        return std::nullopt;
    return container.innermost()->rangeLength();
}

} // namespace ZEL::GP::detail
