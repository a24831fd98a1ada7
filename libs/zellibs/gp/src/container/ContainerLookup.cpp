#include "gp/ContainerLookup.h"

#include "gp/FileContainerStorage.h"

namespace ZEL::GP {

namespace {

const FileContainerParser* openItem(FileContainerStorage& container, const Path& path)
{
    if (path.kind != Path::File || path.subPath.empty() || !container.open(path, OpenRead))
        return nullptr;
    return container.child() ? container.innermost() : nullptr;
}

} // namespace

bool containerItemExists(const Path& path)
{
    FileContainerStorage container;
    return openItem(container, path) != nullptr;
}

std::uint64_t containerItemSize(const Path& path)
{
    FileContainerStorage container;
    const FileContainerParser* item = openItem(container, path);
    return item ? item->rangeLength() : 0;
}

} // namespace ZEL::GP
